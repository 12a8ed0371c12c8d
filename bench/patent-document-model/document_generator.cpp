// Benchmark documents.
#include "document_generator.h"

namespace patent_document_bench {
namespace {

// The words hold no quotes, backslashes or control characters, because sentences are placed in
// JSON strings without escaping.
constexpr const char* kWords[] = {"widget", "assembly", "comprising", "a", "housing", "the", "shaft",
                                  "rotatable", "about", "axis", "wherein", "said", "member", "is",
                                  "coupled", "to", "frame", "and", "configured", "for", "receiving"};
constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

std::string sentence(size_t seed, size_t words) {
  std::string out;
  for (size_t i = 0; i < words; ++i) {
    if (i) out += ' ';
    // The step 13 shares no factor with the 21 words, so a sentence uses each word once before it
    // repeats. Seed 0 picks indices 0, 13 and 5: "widget is the". The seed only shifts the start
    // by 0, 7 or 14, so seeds three apart give the same sentence.
    out += kWords[(seed * 7 + i * 13) % kWordCount];
  }
  return out;
}

// The number serves as both id and num, so callers must pass distinct ones: the abstract takes 0
// and the description counts from 1. The second sentence uses i + 1 to start at a different word
// from the first.
std::string paragraph(size_t i) {
  return R"({"type":"paragraph","id":"p)" + std::to_string(i) + R"(","num":")" + std::to_string(i) +
         R"(","content":[{"type":"text","text":")" + sentence(i, 40) +
         R"("},{"type":"figref","ids":["f1"],"content":[{"type":"text","text":"FIG. 1"}]},{"type":"text","text":")" +
         sentence(i + 1, 25) + R"(","marks":["italic"]}]})";
}

}  // namespace

// The result is never shorter than target_bytes and exceeds it by less than one paragraph and its
// comma, unless the fixed members alone already reach the target; then the description is an empty
// array.
std::string generate_document(size_t target_bytes) {
  // publication_number must stay the first member, with no comma in its value:
  // generate_column_document cuts the text after the first comma to replace it.
  std::string d = R"({"publication_number":"EP1234567A1","country":"EP","doc_number":"1234567","kind":"A1",)";
  d += R"("family_id":123456,"status":"In-force","title":"Rotatable widget assembly","language":"en",)";
  d += R"("publication_date":"2021-06-30","application_number":"EP20123456","application_date":"2020-01-15",)";
  d += R"("priorities":[{"publication_number":"US62/123456","date":"2019-01-15"}],)";
  d += R"("ipc":["F16C 11/04","F16H 1/28"],"cpc_entries":[{"symbol":"F16C 11/04","writer":"docdb","role":"main","version":"2006-01-01"}],)";
  d += R"("applicants":[{"name":"ACME Widgets GmbH","country":"DE","city":"Berlin","street":"Hauptstrasse 1"}],)";
  d += R"("inventors":[{"name":"Jane Smith","country":"US"},{"name":"Max Mustermann","country":"DE"}],)";
  d += R"("citations":[{"type":"patent","publication_number":"US2015123456A1","category":"X","cited_phase":"search"},)";
  d += R"({"type":"npl","text":"Smith, Widgets, J. Mech. 2001","parts":{"authors":["Smith"],"publication_date":"2001"}}],)";
  d += R"("legal_events":[)";
  for (int i = 0; i < 20; ++i) {
    if (i) d += ',';
    // The last digit of the date cycles, so events 0 and 10 both fall on 2021-03-10, while the
    // sequence number and the fee year (3 to 22) keep rising.
    d += R"({"sequence_number":)" + std::to_string(i) +
         R"(,"providing_office":"EP","date":"2021-03-1)" + std::to_string(i % 10) +
         R"(","code":"RFEE","description_english":"Renewal fee paid","fee_payment_year":)" + std::to_string(3 + i) + "}";
  }
  d += "],";
  d += R"("search_reports":[{"lang":"en","office":"EP","date_produced":"2020-09-01","citations":[{"id":"1","category":"X","patent_doc":{"country":"US","doc_number":"2015123456","kind":"A1"}}]}],)";
  d += R"("abstract":[)" + paragraph(0) + "],";
  d += R"("claims":[)";
  for (int i = 1; i <= 15; ++i) {
    if (i > 1) d += ',';
    d += R"({"number":)" + std::to_string(i) +
         R"(,"content":[{"type":"claimText","content":[{"type":"text","text":")" + sentence(i, 30) + R"("}]}]})";
  }
  d += "],";
  d += R"("description":[)";
  // Built before the loop so that its length counts towards the target while paragraphs are added.
  std::string tail = R"(],"sources":{"docdb":{"last_updated":"2021-07-01"}}})";
  for (size_t i = 1; d.size() + tail.size() < target_bytes; ++i) {
    if (i > 1) d += ',';
    d += paragraph(i);
  }
  return d + tail;
}

// publication_number goes into the JSON unescaped, so it must need no escaping.
std::string generate_column_document(size_t target_bytes, const std::string& publication_number) {
  std::string extra = R"({"publication_number":")" + publication_number + R"(",)";
  extra += R"("cpc":["F16C 11/04","F16H 1/28"],"csets":[{"symbols":["F16C11/04","F16H 57/02"]}],)";
  extra += R"("family":[{"publication_number":"US2021123456A1","country":"US","kind":"A1","status":"Filed",)";
  extra += R"("is_family_representative":true},{"publication_number":"CN112345678A","country":"CN","kind":"A"}],)";
  extra += R"("figures":[{"id":"f1","file":"imgf0001.tif","num":"1","width":160,"height":220,"page":12},)";
  extra += R"({"id":"f2","file":"imgf0002.tif","num":"2","width":160,"height":220,"is_representative":true}],)";
  extra += R"("designated_states":[{"country":"DE","status":"In-force"},{"country":"FR","status":"In-force"},)";
  extra += R"({"country":"GB","status":"Lapsed"}],"extension_states":[{"country":"ME","status":"Designated"}],)";
  extra += R"("validation_states":[{"country":"MA","status":"Designated"}],)";
  // The sizes are unsigned, so a target smaller than the extra members would wrap to a huge
  // number; 0 gives the smallest base instead. Dropping the base's 36-byte opening can leave the
  // result up to 36 bytes under the target.
  std::string base = generate_document(target_bytes > extra.size() ? target_bytes - extra.size() : 0);
  // The base document's own publication number is its first member.
  size_t first_member_end = base.find(',') + 1;
  // The extra text opens the object and ends with a comma, and the base continues from its
  // "country" member, so the two join into one object with a single publication_number.
  return extra + base.substr(first_member_end);
}

}  // namespace patent_document_bench

// Reading cases as table rows: a document (or a member added to the smallest
// valid document) and the reading's outcome, "ok" or the exact message and
// path of the failure. Positions are left out of the comparison; they are
// checked on their own below.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "patent-document-model/parse_patent_document.h"

namespace {

using patent_document_model::parse_patent_document;

// The outer brace is left open so that doc() can add members before closing it. The text is 84
// characters long, and one row below depends on that: with "title":"xyz" added, cutting at 97
// characters keeps these 84 and 13 more, up to the z, and drops the closing quote. A longer or
// shorter minimum needs another cut.
constexpr const char* kMinimal =
    R"({"publication_number":"EP1","country":"EP","doc_number":"1","kind":"A1","sources":{})";

// The smallest valid document with more members.
std::string doc(const std::string& members) {
  std::string out = kMinimal;
  // The members are spliced in as raw text, without a check, so a row can add a duplicate key, a
  // stray comma or invalid bytes.
  if (!members.empty()) out += "," + members;
  return out + "}";
}

struct Outcome {
  std::string message;  // without " at line L column C"
  // Member names are joined with dots and indexes stand in brackets, as in legal_events[2].date. A
  // single dot is the document itself, and ? stands where the key is not known.
  std::string path;
};

// "ok", or the message and path of the failure.
Outcome read(const std::string& json) {
  auto result = parse_patent_document(json);
  if (result.ok()) return {"ok", ""};
  const std::string& text = result.error().message;
  static const std::regex kPlaced(R"(^([\s\S]*) at line \d+ column \d+ at ([\s\S]*)$)");
  std::smatch m;
  if (std::regex_match(text, m, kPlaced)) return {m[1], m[2]};
  // A message without a position and path comes back whole, with a path that no row expects, so it
  // shows up as a mismatch.
  return {text, "(no path)"};
}

struct Case {
  std::string json;
  std::string message;  // "ok", an exact message, or a prefix ending in "..."
  std::string path;
};

// The checks are EXPECTs, so one bad row does not hide the rows after it; the JSON text printed
// with a failure tells which row it was.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Outcome got = read(c.json);
    // The length test keeps a bare "..." from counting as a prefix, which would be empty and match
    // whatever was read.
    bool prefix = c.message.size() > 3 && c.message.compare(c.message.size() - 3, 3, "...") == 0;
    if (prefix) {
      std::string head = c.message.substr(0, c.message.size() - 3);
      EXPECT_EQ(got.message.substr(0, head.size()), head) << c.json;
    } else {
      EXPECT_EQ(got.message, c.message) << c.json;
    }
    if (c.message != "ok") {
      EXPECT_EQ(got.path, c.path) << c.json;
    }
  }
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// An array of n elements: the given leading ones, then [] at the list
// positions and null elsewhere.
std::string elements(int n, std::vector<int> lists, const std::string& leading = "") {
  // Leading elements are counted as commas plus one, so that text must hold no comma inside a
  // string or a nested value. For n = 48 and 1,null,"EP","2021-01-01","X" the count is 5, and the
  // loop adds elements 5 to 47, each with a comma before it. Without leading text the loop starts
  // at 0 and the first element gets no comma.
  std::string out = "[" + leading;
  int given = leading.empty() ? 0 : 1;
  for (char c : leading) given += c == ',';
  for (int i = given; i < n; ++i) {
    if (i) out += ",";
    bool list = false;
    for (int l : lists) list |= l == i;
    out += list ? "[]" : "null";
  }
  return out + "]";
}

// The nulls come without brackets or an outer comma, for use inside an array: nulls(3) is
// null,null,null and nulls(0) is empty.
std::string nulls(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += i ? ",null" : "null";
  return out;
}

// The names stand in the order in which the reader prints them. That order is part of the compared
// text, so a status added or moved in the model changes the rows that use this.
const std::string kStatusNames =
    "one of `In-force`, `In-force - Challenged`, `Filed`, `Examination`, `Intention to grant`, "
    "`Intention to reject`, `Withdrawn`, `Abandoned`, `Rejected`, `Expired`, `Lapsed`, `Revoked`";
const std::string kNodeNames =
    "one of `text`, `break`, `page`, `figref`, `claimref`, `patcit`, `nplcit`, `image`, `formula`, "
    "`chemistry`, `list`, `definitionList`, `table`, `pre`";
// Enough members for a valid event; the row with three events uses it twice to push the faulty one
// to index 2.
const std::string kEvent = R"({"sequence_number":1,"providing_office":"EP","date":"2021-01-01","code":"X"})";

TEST(DocumentCases, RecordAndEntry) {
  // For an array, the length in a message is the index of the first required element that is
  // missing, not the number given. Ten elements that start with the four required ones are refused
  // with length 151, because the elements after them may be left out up to sources, at index 151.
  // Missing members of an object are reported in declaration order once the object has ended, so a
  // wrong type met earlier wins: {"doc_number":null} reports the null and not the missing
  // publication_number.
  check({
      {"{}", "missing field `publication_number`", "."},
      {doc(""), "ok", ""},
      {doc(R"("status":null)"), "ok", ""},
      {doc(R"("applicants":null)"), "invalid type: null, expected a sequence", "applicants"},
      {doc(R"("Title":"x")"), "unknown field `Title`, expected one of `publication_number`, `country`, ...", "Title"},
      {doc(R"("title":null,"title":"x")"), "duplicate field `title`", "."},
      {doc(R"("family_id":5.0)"), "invalid type: floating point `5.0`, expected u32", "family_id"},
      {doc(R"("family_id":-1)"), "invalid value: integer `-1`, expected u32", "family_id"},
      {doc(R"("family_id":4294967295)"), "ok", ""},
      {doc(R"("family_id":4294967296)"), "invalid value: integer `4294967296`, expected u32", "family_id"},
      {doc(R"("family_id":"123")"), "invalid type: string \"123\", expected u32", "family_id"},
      {doc(R"("status":"in-force")"), "unknown variant `in-force`, expected " + kStatusNames, "status"},
      {doc(R"("status":{"Lapsed":null})"), "ok", ""},
      {doc(R"("status":{"Lapsed":true})"), "invalid type: boolean `true`, expected unit", "status.Lapsed"},
      {doc(R"("status":0)"), "expected value", "status"},
      {doc(R"("status":{})"), "expected value", "status"},
      {doc(R"("status":{"Lapsed":null,"Filed":null})"), "expected value", "status"},
      {doc("") + "\n", "ok", ""},
      {"\xEF\xBB\xBF" + doc(""), "expected value", "."},
      {" \t\n" + doc(""), "ok", ""},
      {"  ", "EOF while parsing a value", "."},
      {R"("x")", "invalid type: string \"x\", expected struct PatentDocument", "."},
      {"null", "invalid type: null, expected struct PatentDocument", "."},
      {"5", "invalid type: integer `5`, expected struct PatentDocument", "."},
      {"[]", "invalid length 0, expected struct PatentDocument with 152 elements", "."},
      {R"(["P","C"])", "invalid length 2, expected struct PatentDocument with 152 elements", "."},
      {R"(["P","C","1","A",null,null,null,null,null,null])",
       "invalid length 151, expected struct PatentDocument with 152 elements", "."},
      {doc(R"("rule_47":null)"), "invalid type: null, expected a boolean", "rule_47"},
      {doc(R"("translations":null)"), "invalid type: null, expected struct Translations", "translations"},
      {R"({"publication_number":"P","country":"C","doc_number":"1","kind":"A","sources":null})",
       "invalid type: null, expected struct Sources", "sources"},
      {R"({"publication_number":"P","country":"C","doc_number":"1","kind":"A"})", "missing field `sources`", "."},
      {R"({"publication_number":"P","country":"C","doc_number":"1"})", "missing field `kind`", "."},
      {R"({"publication_number":"P","doc_number":"1"})", "missing field `country`", "."},
      {R"({"doc_number":null})", "invalid type: null, expected a string", "doc_number"},
      {R"({"kind":1})", "invalid type: integer `1`, expected a string", "kind"},
      {R"({"c\u006funtry":"EP","Country":1})", "unknown field `Country`, expected one of ...", "Country"},
      {doc(R"("unitary_effect":"registered")"), "ok", ""},
      {doc(R"("unitary_effect":"Registered")"),
       "unknown variant `Registered`, expected `requested` or `registered`", "unitary_effect"},
      {doc(R"("title":"x",)"), "trailing comma", "?"},
      {doc(R"("title":"x" "kind":"A")"), "expected `,` or `}`", "?"},
      {doc(R"("title":"xyz")").substr(0, 97), "EOF while parsing a string", "title"},
      {doc(R"("publication_date":"2024-02-29")"), "ok", ""},
      {doc(R"("publication_date":"2023-02-29")"), "Invalid ISO date 2023-02-29", "publication_date"},
      {doc(R"("publication_date":"")"), "Invalid ISO date ", "publication_date"},
      {doc(R"("publication_date":20240229)"), "invalid type: integer `20240229`, expected a string",
       "publication_date"},
      {doc(R"("language":"EN")"), "Invalid language code EN", "language"},
      {doc(R"("ipc":["A",null])"), "invalid type: null, expected a string", "ipc[1]"},
      {doc(R"("exemplary_claims":[3,null])"), "invalid type: null, expected u32", "exemplary_claims[1]"},
      {doc(R"("claims":{})"), "invalid type: map, expected a sequence", "claims"},
  });
}

// Text after the document is reported apart from other failures: a fixed message with no position
// or path, and the position in cause. A row for check() would get "(no path)" here, so the case
// stands alone.
TEST(DocumentCases, TrailingText) {
  auto result = parse_patent_document(doc("") + " x");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "Trailing characters after the patent document");
  ASSERT_TRUE(result.error().cause.has_value());
  // rfind() with position 0 tests just the start, so the column may change with the minimal
  // document.
  EXPECT_EQ(result.error().cause->rfind("trailing characters at line 1 column ", 0), 0u) << *result.error().cause;
  EXPECT_EQ(result.error().to_string(),
            "Trailing characters after the patent document: " + *result.error().cause);
}

TEST(DocumentCases, PositionsCountLinesAndColumns) {
  auto result = parse_patent_document("{\n  \"title\": 5\n}");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "invalid type: integer `5`, expected a string at line 2 column 12 at title");
}

TEST(DocumentCases, NestingLimit) {
  // The document object, title_content, the node object and k arrays.
  auto nested = [](int arrays) {
    return doc(R"("title_content":[{"type":"text","text":"a","x":)" + repeat("[", arrays) + repeat("]", arrays) +
               "}]");
  };
  // Three levels are open before the first array, so 124 arrays make 127 levels and 125 make 128,
  // which is refused. With 124 the member x is read to its end before the node's names are
  // checked, which is why that row fails on the name instead. With 125 the path has 124 [0]
  // segments, because the last array is refused before it has an element.
  check({
      {nested(124), "unknown field `x`, expected one of `text`, `marks`, ...", "title_content[0]"},
      {nested(125), "recursion limit exceeded", "title_content[0].x" + repeat("[0]", 124)},
  });
}

// An event in array form may stop after its last required element: five elements pass and the
// other 43 take their defaults. Two elements fail, as a required one is still to come. The
// 48-element row puts [] at the indexes of the list fields and null at the other open places. A
// 49th element is reported as trailing characters, with the path of the event and not of the extra
// element.
TEST(LegalEventCases, Fields) {
  // SpcRegistration shows how the reported length can exceed the number given: ["DE","1"] is
  // length 3, because the third element may be left out and the fourth is the first one truly
  // missing. With ["DE","1",null,"L"] just the fifth is left out and the row passes. event_id is a
  // signed 64-bit number, so -7 passes and 9223372036854775808, one more than the largest, is an
  // invalid value, while 1.5 is an invalid type. date refuses null, but date_effective is optional
  // and takes it.
  check({
      {doc(R"("legal_events":[)" + kEvent + "," + kEvent +
           R"(,{"sequence_number":1,"providing_office":"EP","date":"2021-02-30","code":"X"}])"),
       "Invalid ISO date 2021-02-30", "legal_events[2].date"},
      {doc(R"("legal_events":[)" + kEvent + "]"), "ok", ""},
      {doc(R"("legal_events":[{"sequence_number":1,"providing_office":"EP","date":null,"code":"X"}])"),
       "invalid type: null, expected a string", "legal_events[0].date"},
      {doc(R"("legal_events":[{"sequence_number":1,"providing_office":"EP","date":"2021-01-01","code":"X","date_effective":null}])"),
       "ok", ""},
      {doc(R"("legal_events":[{"sequence_number":1,"event_id":1.5,"providing_office":"EP","date":"2021-01-01","code":"X"}])"),
       "invalid type: floating point `1.5`, expected i64", "legal_events[0].event_id"},
      {doc(R"("legal_events":[{"sequence_number":1,"event_id":-7,"providing_office":"EP","date":"2021-01-01","code":"X"}])"),
       "ok", ""},
      {doc(R"("legal_events":[{"sequence_number":1,"event_id":9223372036854775808,"providing_office":"EP","date":"2021-01-01","code":"X"}])"),
       "invalid value: integer `9223372036854775808`, expected i64", "legal_events[0].event_id"},
      {doc(R"("legal_events":[[1,null]])"), "invalid length 2, expected struct LegalEvent with 48 elements",
       "legal_events[0]"},
      {doc(R"("legal_events":[[]])"), "invalid length 0, expected struct LegalEvent with 48 elements",
       "legal_events[0]"},
      {doc(R"("legal_events":[[1,null,"EP","2021-01-01","X"]])"), "ok", ""},
      {doc(R"("legal_events":[)" + elements(48, {31, 32, 33, 39, 46}, R"(1,null,"EP","2021-01-01","X")") + "]"),
       "ok", ""},
      {doc(R"("legal_events":[)" + elements(49, {31, 32, 33, 39, 46}, R"(1,null,"EP","2021-01-01","X")") + "]"),
       "trailing characters", "legal_events[0]"},
      {doc(R"("legal_events":[{"sequence_number":1,"providing_office":"EP","date":"2021-01-01","code":"X","parties":[{"names":[]}]}])"),
       "missing field `party_type`", "legal_events[0].parties[0]"},
      {doc(R"("legal_events":[{"Code":"X"}])"), "unknown field `Code`, expected one of `sequence_number`, ...",
       "legal_events[0].Code"},
      {doc(R"("legal_events":[{"class":null,"class":"x"}])"), "duplicate field `class`", "legal_events[0]"},
      {doc(R"("legal_events":[null])"), "invalid type: null, expected struct LegalEvent", "legal_events[0]"},
      {doc(R"("legal_events":[{"sequence_number":1,"providing_office":"EP","date":"2021-01-01","code":"X","spc_registrations":[["DE","1",null,"L"]]}])"),
       "ok", ""},
      {doc(R"("legal_events":[{"sequence_number":1,"providing_office":"EP","date":"2021-01-01","code":"X","spc_registrations":[["DE","1"]]}])"),
       "invalid length 3, expected struct SpcRegistration with 5 elements", "legal_events[0].spc_registrations[0]"},
      {doc(R"("designated_states":[{"country":"DE","status":"in-force"}])"),
       "unknown variant `in-force`, expected one of `Designated`, `In-force`, `Unitary effect`, `Not validated`, "
       "`Lapsed`, `Expired`, `Revoked`",
       "designated_states[0].status"},
      {doc(R"("designated_states":[{"country":"DE","status":"Unitary effect"},["FR","Lapsed","2020-01-01"]])"), "ok", ""},
      {doc(R"("designated_states":[["DE"]])"), "invalid length 1, expected struct StateEntry with 5 elements",
       "designated_states[0]"},
      {doc(R"("upc":{})"), "ok", ""},
      {doc(R"("upc":[null])"), "ok", ""},
      {doc(R"("upc":{"opt_out":{"filed":true}})"), "ok", ""},
      {doc(R"("upc":{"opt_out":{"filed":null}})"), "invalid type: null, expected a boolean", "upc.opt_out.filed"},
      {doc(R"("upc":{"Opt_out":{}})"), "unknown field `Opt_out`, expected `opt_out`", "upc.Opt_out"},
  });
}

// A path follows the form in which each record was written: a member of an object appears by name
// and an element of an array by index, so one path can mix both, as in
// upp.upc_actions[0][5][0][3][0][0]. renewal_fees is a single record, so in "renewal_fees":[{}]
// the brackets are its array form and the object lands on its first element, which has to be a
// string.
TEST(ProcedureCases, Fields) {
  // The passing licensee has a name, a null, [], 13 nulls and [], which makes 17 elements; one
  // more null is refused as trailing characters. With 16 plain nulls after the name, reading fails
  // at index 2, the first list. upp also passes as [], so none of its 30 elements is required. An
  // opponent has one representative, where null means none and {} fails for want of a name; the
  // plural representatives is unknown there, though an applicant accepts it.
  check({
      {doc(R"("upp":{})"), "ok", ""},
      {doc(R"("upp":[])"), "ok", ""},
      {doc(R"("upp":)" + elements(30, {6, 7, 12, 13, 14, 15, 22, 23, 24, 27, 29})), "ok", ""},
      {doc(R"("upp":)" + elements(31, {6, 7, 12, 13, 14, 15, 22, 23, 24, 27, 29})), "trailing characters", "upp"},
      {doc(R"("upp":{"renewal_fees":[{}]})"), "invalid type: map, expected a string", "upp.renewal_fees[0]"},
      {doc(R"("upp":{"renewal_fees":{"payment_date":"2021-13-01"}})"), "Invalid ISO date 2021-13-01",
       "upp.renewal_fees.payment_date"},
      {doc(R"("upp":{"decision":null,"decision":"x"})"), "duplicate field `decision`", "upp"},
      {doc(R"("upp":{"member_states":[null]})"), "invalid type: null, expected a string", "upp.member_states[0]"},
      {doc(R"("upp":{"upc_actions":[null]})"), "invalid type: null, expected struct UpcAction", "upp.upc_actions[0]"},
      {doc(R"("upp":{"upc_actions":[[null,null,null,null,null,[[null,null,null,[["2020-02-30"]]]]]]})"),
       "Invalid ISO date 2020-02-30", "upp.upc_actions[0][5][0][3][0][0]"},
      {doc(R"("upp":{"authority_communications":[{"sequence":1}]})"), "invalid type: integer `1`, expected a string",
       "upp.authority_communications[0].sequence"},
      {doc(R"("opponents":[{}])"), "missing field `name`", "opponents[0]"},
      {doc(R"("opponents":[{"name":"A","representative":null}])"), "ok", ""},
      {doc(R"("opponents":[{"name":"A","representatives":[]}])"), "unknown field `representatives`, expected one of ...",
       "opponents[0].representatives"},
      {doc(R"("opponents":[{"name":"A","representative":{}}])"), "missing field `name`", "opponents[0].representative"},
      {doc(R"("licensees":[["A",)" + nulls(16) + "]]"), "invalid type: null, expected a sequence", "licensees[0][2]"},
      {doc(R"("licensees":[["A",null,[],)" + nulls(13) + ",[]]]"), "ok", ""},
      {doc(R"("licensees":[["A",null,[],)" + nulls(13) + ",[],null]]"), "trailing characters", "licensees[0]"},
      {doc(R"("licensees":[{"name":"A","representative":null,"representative":null}])"),
       "duplicate field `representative`", "licensees[0]"},
      {doc(R"("term_of_grant":{"lapses":[]})"), "ok", ""},
      {doc(R"("term_of_grant":{"lapses":[{}]})"), "missing field `country`", "term_of_grant.lapses[0]"},
      {doc(R"("term_of_grant":{"lapses":[[]]})"), "invalid length 0, expected struct Lapse with 2 elements",
       "term_of_grant.lapses[0]"},
      {doc(R"("term_of_grant":{"terminal_disclaimer":null})"), "invalid type: null, expected a boolean",
       "term_of_grant.terminal_disclaimer"},
      {doc(R"("revocation_procedures":[{"language":"EN"}])"), "Invalid language code EN",
       "revocation_procedures[0].language"},
      {doc(R"("limitation_procedures":[[null,[],null,{}]])"), "ok", ""},
      {doc(R"("limitation_procedures":[[null,[],null,{},null]])"), "trailing characters", "limitation_procedures[0]"},
      {doc(R"("limitation_procedures":[{"filings":null}])"), "invalid type: null, expected a sequence",
       "limitation_procedures[0].filings"},
      {doc(R"("microorganism_deposits":[null])"), "invalid type: null, expected struct MicroorganismDeposit",
       "microorganism_deposits[0]"},
      {doc(R"("term_of_grant":"x")"), "invalid type: string \"x\", expected struct TermOfGrant", "term_of_grant"},
  });
}

// A syntax error carries the path of the place where reading stopped. A missing comma between two
// members gives applicants[0].?, as the next key is not read yet, and one between two elements
// gives applicants. Parties nest through representatives, and an unknown key three levels down is
// reported with the full chain. The array with 22 elements ends in 2020-02-30, which has the shape
// of a date but is not in the calendar, so the failure proves that index 21 is read as a date.
TEST(PartyCases, Fields) {
  // An enum value is a string, or an object with that string as its one key and null as the value,
  // so {"assistant":null} passes as a role. A null role is refused with "expected value". Locarno
  // has an optional first element and a required second: [] and ["05-01"] are both reported as
  // length 1, because in each the element at index 1 is missing, and [null,"05-01"] passes. For
  // ipc_entries one element is enough, and in object form role may come before symbol.
  check({
      {doc(R"("applicants":[{"name":"A"},["B"]])"), "ok", ""},
      {doc(R"("applicants":[{"name":"A","deceased":null}])"), "invalid type: null, expected a boolean",
       "applicants[0].deceased"},
      {doc(R"("applicants":[{"name":"A","x":1}])"), "unknown field `x`, expected one of `name`, `standardized_name`, ...",
       "applicants[0].x"},
      {doc(R"("applicants":[[]])"), "invalid length 0, expected struct Party with 22 elements", "applicants[0]"},
      {doc(R"("applicants":[{"name":"A"},{"name":"B"},{"name":5}])"), "invalid type: integer `5`, expected a string",
       "applicants[2].name"},
      {doc(R"("applicants":[{"name":"A" "x":1}])"), "expected `,` or `}`", "applicants[0].?"},
      {doc(R"("applicants":[{"name":"A"} {"name":"B"}])"), "expected `,` or `]`", "applicants"},
      {doc(R"("applicants":[{"name":"A","representatives":[{"name":"B","representatives":[{"name":"C","y":1}]}]}])"),
       "unknown field `y`, expected one of ...", "applicants[0].representatives[0].representatives[0].y"},
      {doc(R"("applicants":[["A",null,null,[],null,null,null,null,null,null,null,null,null,null,null,null,null,false,[],[],[],"2020-02-30"]])"),
       "Invalid ISO date 2020-02-30", "applicants[0][21]"},
      {doc(R"("examiners":[{"name":"A"}])"), "missing field `role`", "examiners[0]"},
      {doc(R"("examiners":[{"name":"A","role":"chief"}])"),
       "unknown variant `chief`, expected one of `primary`, `assistant`, `search_report`", "examiners[0].role"},
      {doc(R"("examiners":[{"name":"A","role":{"assistant":null}}])"), "ok", ""},
      {doc(R"("examiners":[{"name":"A","role":null}])"), "expected value", "examiners[0].role"},
      {doc(R"("examiners":[["A"]])"), "invalid length 1, expected struct Examiner with 3 elements", "examiners[0]"},
      {doc(R"("ipc_entries":[["A01B"],["A01C","docdb"]])"), "ok", ""},
      {doc(R"("ipc_entries":[[]])"), "invalid length 0, expected struct ClassificationEntry with 14 elements",
       "ipc_entries[0]"},
      {doc(R"("ipc_entries":[{"symbol":"A","version":"20060101"}])"), "Invalid ISO date 20060101",
       "ipc_entries[0].version"},
      {doc(R"("ipc_entries":[{"role":"main","symbol":"A"}])"), "ok", ""},
      {doc(R"("cpc_entries":[{"symbol":"A"},{"symbol":"B"},{"symbol":"C","role":"Main"}])"),
       "unknown variant `Main`, expected one of `main`, `further`, `additional`, `linked_indexing`, "
       "`unlinked_indexing`, `supplementary`",
       "cpc_entries[2].role"},
      {doc(R"("locarno":{})"), "missing field `classification`", "locarno"},
      {doc(R"("locarno":[])"), "invalid length 1, expected struct Locarno with 2 elements", "locarno"},
      {doc(R"("locarno":["05-01"])"), "invalid length 1, expected struct Locarno with 2 elements", "locarno"},
      {doc(R"("locarno":[null,"05-01"])"), "ok", ""},
      {doc(R"("csets":[{}])"), "ok", ""},
      {doc(R"("csets":[{"writer":"DOCDB"}])"),
       "unknown variant `DOCDB`, expected one of `ep_full_text`, `us_full_text`, `docdb`", "csets[0].writer"},
  });
}

// Variant names are matched by exact spelling: continuation-in-part passes and
// continuation_in_part does not. The status of a family member takes the same names as that of the
// document, so the rows share one list. active_indicator sounds like a flag but is read as a
// string. An empty free_text entry reports lang, the first of its two required members in
// declaration order, and with lang present it reports text.
TEST(FamilyCases, Fields) {
  // Several rows come in pairs one element apart, to mark the exact end of a record: pct takes 12
  // elements (10 nulls and two lists) and botanic takes 2, while a 13th and a 3rd are trailing
  // characters. A free_text entry needs both of its elements, so one is too short and three are
  // too many. A priority needs just the first of its 6.
  check({
      {doc(R"("family":[{"publication_number":"P","country":"C"}])"), "missing field `kind`", "family[0]"},
      {doc(R"("family":[{"publication_number":"P","country":"C","kind":"A","status":"In-force"}])"), "ok", ""},
      {doc(R"("family":[{"publication_number":"P","country":"C","kind":"A","status":"In_force"}])"),
       "unknown variant `In_force`, expected " + kStatusNames, "family[0].status"},
      {doc(R"("family":[["P","C"]])"), "invalid length 2, expected struct FamilyMember with 7 elements", "family[0]"},
      {doc(R"("family":[["P","C","A",null,null,null,null,null]])"), "trailing characters", "family[0]"},
      {doc(R"("related_documents":[{"relationship":"continuation-in-part"}])"), "ok", ""},
      {doc(R"("related_documents":[{"relationship":"continuation_in_part"}])"),
       "unknown variant `continuation_in_part`, expected one of `addition`, `divisional`, ...",
       "related_documents[0].relationship"},
      {doc(R"("related_documents":[{}])"), "missing field `relationship`", "related_documents[0]"},
      {doc(R"("free_text":[{"lang":"EN","text":"x"}])"), "Invalid language code EN", "free_text[0].lang"},
      {doc(R"("free_text":[{"lang":"en"}])"), "missing field `text`", "free_text[0]"},
      {doc(R"("free_text":[{}])"), "missing field `lang`", "free_text[0]"},
      {doc(R"("free_text":[{"lang":"en","text":"x","note":1}])"), "unknown field `note`, expected `lang` or `text`",
       "free_text[0].note"},
      {doc(R"("free_text":[["en"]])"), "invalid length 1, expected struct LangText with 2 elements", "free_text[0]"},
      {doc(R"("free_text":[["en","a","b"]])"), "trailing characters", "free_text[0]"},
      {doc(R"("free_text":["en"])"), "invalid type: string \"en\", expected struct LangText", "free_text[0]"},
      {doc(R"("priorities":[[]])"), "invalid length 0, expected struct Priority with 6 elements", "priorities[0]"},
      {doc(R"("priorities":[["P"]])"), "ok", ""},
      {doc(R"("priorities":[{"publication_number":"P","active_indicator":true}])"),
       "invalid type: boolean `true`, expected a string", "priorities[0].active_indicator"},
      {doc(R"("application_publications":[["EP"]])"),
       "invalid length 1, expected struct ApplicationPublication with 4 elements", "application_publications[0]"},
      {doc(R"("pct":[)" + nulls(10) + R"(,[],[]])"), "ok", ""},
      {doc(R"("pct":[)" + nulls(10) + R"(,[],[],null])"), "trailing characters", "pct"},
      {doc(R"("family_abstract":{})"), "missing field `publication_number`", "family_abstract"},
      {doc(R"("family_abstract":{"publication_number":"P","blocks":null})"), "invalid type: null, expected a sequence",
       "family_abstract.blocks"},
      {doc(R"("botanic":[null,"v"])"), "ok", ""},
      {doc(R"("botanic":[null,"v",null])"), "trailing characters", "botanic"},
  });
}

// A citation is tagged: type picks patent or npl, and the other members are checked against that
// variant. The value is read to its end first, as type may come last. This has two effects: a
// syntax error late in the object wins over an earlier duplicate category, and failures among the
// variant's members carry just citations[0], without the member's name. A wrong value of the tag
// keeps its own place, citations[0].type or citations[0][0].
TEST(CitationCases, TaggedValues) {
  // In array form the tag comes first and is not counted: ["npl"] is length 2 because text, the
  // third element after the tag, is missing. Surplus is worded differently than for plain records:
  // elements(17, ...) holds the tag and 16 values where a patent citation has 15, which gives
  // "invalid length 16" and not trailing characters. The date members differ as well: date accepts
  // 2019, cited_date needs a full date, and parts.publication_date takes a partial one but refuses
  // 0000.
  check({
      {doc(R"("citations":[{"type":"patent"}])"), "ok", ""},
      {doc(R"("citations":[{"type":"npl"}])"), "missing field `text`", "citations[0]"},
      {doc(R"("citations":[{"text":"t","type":"npl"}])"), "ok", ""},
      {doc(R"("citations":[{"type":"patent","parts":{}}])"),
       "unknown field `parts`, expected one of `publication_number`, `application_number`, ...", "citations[0]"},
      {doc(R"("citations":[{}])"), "missing field `type`", "citations[0]"},
      {doc(R"("citations":[[]])"), "missing field `type`", "citations[0]"},
      {doc(R"("citations":[{"type":"book"}])"), "unknown variant `book`, expected `patent` or `npl`",
       "citations[0].type"},
      {doc(R"("citations":[["book"]])"), "unknown variant `book`, expected `patent` or `npl`", "citations[0][0]"},
      {doc(R"("citations":[{"type":true}])"), "invalid type: boolean `true`, expected variant identifier",
       "citations[0].type"},
      {doc(R"("citations":[{"type":0}])"), "invalid type: integer `0`, expected variant identifier",
       "citations[0].type"},
      {doc(R"("citations":[{"type":"patent","type":"npl"}])"), "duplicate field `type`", "citations[0]"},
      {doc(R"("citations":[{"type":"patent","category":"X","category":"Y"}])"), "duplicate field `category`",
       "citations[0]"},
      {doc(R"("citations":[{"type":"patent","category":"X","category":"Y","x":[1 2]}])"), "expected `,` or `]`",
       "citations[0].x"},
      {doc(R"("citations":[{"type":"patent","date":"2019"}])"), "ok", ""},
      {doc(R"("citations":[{"type":"patent","cited_date":"2019"}])"), "Invalid ISO date 2019", "citations[0]"},
      {doc(R"("citations":[["patent","EP1"]])"), "ok", ""},
      {doc(R"("citations":[["npl"]])"), "invalid length 2, expected struct NplCitation with 13 elements",
       "citations[0]"},
      {doc(R"("citations":[)" + elements(17, {10, 13, 14, 15}, R"("patent")") + "]"),
       "invalid length 16, expected 15 elements in sequence", "citations[0]"},
      {doc(R"("citations":[{"type":"patent","corresponding":[{"patent_doc":{"country":"EP","doc_number":"1"}}]}])"),
       "missing field `kind`", "citations[0]"},
      {doc(R"("citations":[{"type":"patent","corresponding":[{"type":"x"}]}])"),
       "unknown field `type`, expected one of `category`, `claims`, `passage`, `patent_doc`, `npl_text`, `npl_parts`",
       "citations[0]"},
      {doc(R"("citations":[{"type":"patent","classes":[null]}])"), "invalid type: null, expected a string",
       "citations[0]"},
      {doc(R"("citations":[{"type":"patent","passages":null}])"), "invalid type: null, expected a sequence",
       "citations[0]"},
      {doc(R"("citations":[{"type":"npl","text":"t","parts":"x"}])"), "invalid type: string \"x\", expected struct NplParts",
       "citations[0]"},
      {doc(R"("citations":[{"type":"npl","text":"t","parts":{"further_pages":[{"first":12}]}}])"),
       "invalid type: integer `12`, expected a string", "citations[0]"},
      {doc(R"("citations":[{"type":"npl","text":"t","parts":{"publication_date":"0000"}}])"),
       "Invalid partial ISO date 0000", "citations[0]"},
      {doc(R"("citations":[{"type":"npl","text":"t","content":[{"type":"text","text":"a"},{"type":"bold"}]}])"),
       "unknown variant `bold`, expected " + kNodeNames, "citations[0]"},
      {doc(R"("citations":[5])"), "invalid type: integer `5`, expected internally tagged enum Citation",
       "citations[0]"},
  });
}

// Citations inside a search report are plain records without a tag, so the same fault has a full
// path here: a patent_doc without kind is reported at
// search_reports[0].citations[0].corresponding[0].patent_doc, while in the document's own tagged
// citations it is reported at citations[0]. Map keys become path segments too, as de does in
// translations.claims.de[0].
TEST(ReportAndClaimCases, Fields) {
  // A u32 has to be written as an integer: 3.0 and 1e3 are refused, the second one quoted as
  // 1000.0. A width is a JSON number, but the string "1200" is not one. An empty claim set is
  // reported as length 4, since its first four elements may be left out and claims comes fifth.
  // The third element of molecules may be null but may not be left out of the array. {} and []
  // both pass as a search report, because none of its members is required.
  check({
      {doc(R"("search_reports":[{},[]])"), "ok", ""},
      {doc(R"("search_reports":[{"pages":[{"id":"a","file":"f","page":3.0}]}])"),
       "invalid type: floating point `3.0`, expected u32", "search_reports[0].pages[0].page"},
      {doc(R"("search_reports":[{"pages":[["a"]]}])"), "invalid length 1, expected struct ReportPage with 6 elements",
       "search_reports[0].pages[0]"},
      {doc(R"("search_reports":[{"citations":[{"id":"1"}]}])"), "missing field `category`",
       "search_reports[0].citations[0]"},
      {doc(R"("search_reports":[{"unity":{"supplementary":null}}])"), "invalid type: null, expected a boolean",
       "search_reports[0].unity.supplementary"},
      {doc(R"("search_reports":[{"citations":[{"id":"1","category":"X","corresponding":[{"patent_doc":{"country":"EP","doc_number":"1"}}]}]}])"),
       "missing field `kind`", "search_reports[0].citations[0].corresponding[0].patent_doc"},
      {doc(R"("search_reports":[)" + elements(29, {3, 12, 13, 15, 19}) + "]"), "ok", ""},
      {doc(R"("search_reports":[)" + elements(30, {3, 12, 13, 15, 19}) + "]"), "trailing characters",
       "search_reports[0]"},
      {doc(R"("search_reports":[{"date_produced":"2020-02"}])"), "Invalid ISO date 2020-02",
       "search_reports[0].date_produced"},
      {doc(R"("claims":[{"number":1}])"), "ok", ""},
      {doc(R"("claims":[{"number":1.5}])"), "invalid type: floating point `1.5`, expected u32", "claims[0].number"},
      {doc(R"("claims":[{"number":1e3}])"), "invalid type: floating point `1000.0`, expected u32", "claims[0].number"},
      {doc(R"("claims":[{"number":-1}])"), "invalid value: integer `-1`, expected u32", "claims[0].number"},
      {doc(R"("claims":[[]])"), "invalid length 0, expected struct Claim with 3 elements", "claims[0]"},
      {doc(R"("claim_sets":[[]])"), "invalid length 4, expected struct ClaimSet with 5 elements", "claim_sets[0]"},
      {doc(R"("claim_sets":[[null,null,null,null]])"), "invalid length 4, expected struct ClaimSet with 5 elements",
       "claim_sets[0]"},
      {doc(R"("claim_sets":[[null,null,null,null,[]]])"), "ok", ""},
      {doc(R"("claim_sets":[{"claims":[]}])"), "ok", ""},
      {doc(R"("claim_sets":[{}])"), "missing field `claims`", "claim_sets[0]"},
      {doc(R"("translations":[])"), "ok", ""},
      {doc(R"("translations":{"title":null})"), "invalid type: null, expected a map", "translations.title"},
      {doc(R"("translations":{"title":{"en":null}})"), "invalid type: null, expected a string", "translations.title.en"},
      {doc(R"("translations":{"claims":{"de":[{"id":"c1"}]}})"), "missing field `number`",
       "translations.claims.de[0]"},
      {doc(R"("molecules":{"molecules":[],"has_markush":false})"), "ok", ""},
      {doc(R"("molecules":[[],false])"), "invalid length 2, expected struct MoleculeExtraction with 3 elements",
       "molecules"},
      {doc(R"("molecules":[[],false,null])"), "ok", ""},
      {doc(R"("molecules":{})"), "missing field `molecules`", "molecules"},
      {doc(R"("molecules":{"molecules":[["C","n","active","example"]],"has_markush":true})"),
       "invalid length 4, expected struct Molecule with 10 elements", "molecules.molecules[0]"},
      {doc(R"("molecules":{"molecules":[{"smiles":"C","role":"salt","source":"claims","claim_numbers":[]}],"has_markush":true})"),
       "unknown variant `claims`, expected one of `independent_claim`, `dependent_claim`, `example`, `description`",
       "molecules.molecules[0].source"},
      {doc(R"("molecules":{"molecules":[{"smiles":"C","role":"salt","source":"example","claim_numbers":[1,"1"]}],"has_markush":true})"),
       "invalid type: string \"1\", expected u32", "molecules.molecules[0].claim_numbers[1]"},
      {doc(R"("figures":[{"id":"1","file":"f"}])"), "ok", ""},
      {doc(R"("figures":[{"id":"1","file":"f","width":"1200"}])"), "invalid type: string \"1200\", expected a JSON number",
       "figures[0].width"},
      {doc(R"("figures":[{"id":"1","file":"f","is_representative":null}])"), "invalid type: null, expected a boolean",
       "figures[0].is_representative"},
      {R"({"publication_number":"P","country":"C","doc_number":"1","kind":"A","sources":{"docdb":{"path":"p"}}})",
       "missing field `last_updated`", "sources.docdb"},
      {R"({"publication_number":"P","country":"C","doc_number":"1","kind":"A","sources":{"inpadoc":["2021-1-05"]}})",
       "Invalid ISO date 2021-1-05", "sources.inpadoc[0]"},
  });
}

// Nodes, blocks and claim content are tagged like citations, and a nested fault keeps just the
// path of the outermost tagged value: the unknown x inside pre inside a paragraph is reported at
// abstract[0]. Where the place already fixes the type no tag is taken, so the image of a table
// refuses type as an unknown field. A break has no members: an extra one is refused with "there
// are no fields", and its array form is the tag alone.
TEST(DocumentTextCases, TaggedValuesAndRecords) {
  // Wraps one node as the sole element of title_content, so the paths of these rows begin with
  // title_content[0].
  auto node = [](const std::string& n) { return doc(R"("title_content":[)" + n + "]"); };
  auto block = [](const std::string& b) { return doc(R"("abstract":[)" + b + "]"); };
  // Faults in marks are worded differently from those in status: {} gives "expected map with a
  // single key" and 0 gives "expected string or map", where status gives "expected value" for
  // both. Besides {"bold":null}, {"italic":{}} passes. Lengths leave the tag out:
  // ["section","intro"] is length 2, as the label at index 1 may be left out and the element at
  // index 2 may not. Ranges follow the number type: a depth of 255 fits a u8 and 256 does not, and
  // 0 is accepted for n and colspan.
  check({
      {node(R"({"type":"break"})"), "ok", ""},
      {node(R"({"type":"break","x":1})"), "unknown field `x`, there are no fields", "title_content[0]"},
      {node(R"(["break"])"), "ok", ""},
      {node(R"(["break",1])"), "invalid length 1, expected 0 elements in sequence", "title_content[0]"},
      {node(R"({"text":"a","type":"text"})"), "ok", ""},
      {node(R"({"type":"Text"})"), "unknown variant `Text`, expected " + kNodeNames, "title_content[0].type"},
      {node(R"({"type":"definitionlist"})"), "unknown variant `definitionlist`, expected " + kNodeNames,
       "title_content[0].type"},
      {node(R"({"type":"text","type":"text"})"), "duplicate field `type`", "title_content[0]"},
      {node(R"({"text":"a"})"), "missing field `type`", "title_content[0]"},
      {node(R"({"type":true})"), "invalid type: boolean `true`, expected variant identifier", "title_content[0].type"},
      {node("5"), "invalid type: integer `5`, expected internally tagged enum Node", "title_content[0]"},
      {node(R"("x")"), "invalid type: string \"x\", expected internally tagged enum Node", "title_content[0]"},
      {node(R"({"type":"text","text":"a","marks":null})"), "invalid type: null, expected a sequence", "title_content[0]"},
      {node(R"({"type":"text","text":"a","underline_style":null})"), "ok", ""},
      {node(R"({"type":"text","text":"a","marks":[{"bold":null},{"italic":{}},"underline"]})"), "ok", ""},
      {node(R"({"type":"text","text":"a","marks":[{"bold":1}]})"), "invalid type: integer `1`, expected unit",
       "title_content[0]"},
      {node(R"({"type":"text","text":"a","marks":[{}]})"), "invalid value: map, expected map with a single key",
       "title_content[0]"},
      {node(R"({"type":"text","text":"a","marks":[{"bold":null,"italic":null}]})"),
       "invalid value: map, expected map with a single key", "title_content[0]"},
      {node(R"({"type":"text","text":"a","marks":[0]})"), "invalid type: integer `0`, expected string or map",
       "title_content[0]"},
      {node(R"({"type":"table","groups":[{"body":[[{"align":"left"}]]}]})"),
       "unknown variant `left`, expected one of `center`, `right`, `justify`, `char`", "title_content[0]"},
      {node(R"({"type":"table","groups":[{"body":[[{"valign":"top"}]]}]})"),
       "unknown variant `top`, expected `middle` or `bottom`", "title_content[0]"},
      {node(R"({"type":"table","groups":[{"head":[{"id":"c"}]}]})"), "invalid type: map, expected a sequence",
       "title_content[0]"},
      {node(R"({"type":"table","groups":[{"body":[[{"colspan":0}]]}]})"), "ok", ""},
      {node(R"({"type":"table","page_wide":null})"), "invalid type: null, expected a boolean", "title_content[0]"},
      {node(R"({"type":"table","image":{"type":"image","file":"f"}})"),
       "unknown field `type`, expected one of `id`, `file`, `width`, `height`, `kind`, `alt`, `inline`, `change`",
       "title_content[0]"},
      {node(R"({"type":"formula","display":"block","math":null})"), "ok", ""},
      {node(R"({"type":"formula","display":"inline"})"), "unknown variant `inline`, expected `block`",
       "title_content[0]"},
      {node(R"({"type":"formula","math":{"name":"mi","attrs":null}})"), "invalid type: null, expected a map",
       "title_content[0]"},
      {node(R"({"type":"formula","math":{"name":"mi","attrs":{"a":1}}})"), "invalid type: integer `1`, expected a string",
       "title_content[0]"},
      {node(R"({"type":"formula","math":["mi"]})"), "ok", ""},
      {node(R"({"type":"formula","math":{}})"), "missing field `name`", "title_content[0]"},
      {node(R"(["list","id",true,null])"), "invalid length 3, expected struct List with 4 elements", "title_content[0]"},
      {node(R"({"type":"list"})"), "missing field `items`", "title_content[0]"},
      {node(R"({"type":"list","items":[]})"), "ok", ""},
      {node(R"(["definitionList"])"), "invalid length 1, expected struct DefinitionList with 2 elements",
       "title_content[0]"},
      {node(R"(["image"])"), "invalid length 1, expected struct Image with 8 elements", "title_content[0]"},
      {node(R"({"type":"image","file":"f","width":"640"})"), "invalid type: string \"640\", expected a JSON number",
       "title_content[0]"},
      {node(R"({"type":"chemistry"})"), "ok", ""},
      {node(R"({"type":"page","n":3.0})"), "invalid type: floating point `3.0`, expected u32", "title_content[0]"},
      {node(R"({"type":"page","n":"3"})"), "invalid type: string \"3\", expected u32", "title_content[0]"},
      {node(R"({"type":"page","n":4294967296})"), "invalid value: integer `4294967296`, expected u32",
       "title_content[0]"},
      {node(R"({"type":"page","n":0})"), "ok", ""},
      {node(R"({"type":"page"})"), "missing field `n`", "title_content[0]"},
      {node(R"(["page",3])"), "ok", ""},
      {node(R"(["page"])"), "invalid length 0, expected struct Page with 1 element", "title_content[0]"},
      {node(R"(["page",7,8])"), "invalid length 2, expected 1 element in sequence", "title_content[0]"},
      {node(R"({"type":"text","text":"a","x":[1,]})"), "trailing comma", "title_content[0].x"},
      {block(R"({"type":"paragrap"})"), "unknown variant `paragrap`, expected one of `heading`, `paragraph`, `page`, `section`",
       "abstract[0].type"},
      {block(R"({"type":"section","label":null,"label":"x"})"), "duplicate field `label`", "abstract[0]"},
      {block(R"({"type":"section"})"), "missing field `name`", "abstract[0]"},
      {block(R"(["section"])"), "invalid length 0, expected struct Section with 3 elements", "abstract[0]"},
      {block(R"(["section","intro"])"), "invalid length 2, expected struct Section with 3 elements", "abstract[0]"},
      {block(R"(["section","intro",null])"), "invalid length 2, expected struct Section with 3 elements", "abstract[0]"},
      {block(R"(["section","intro",null,"lead"])"), "ok", ""},
      {block(R"(["paragraph"])"), "ok", ""},
      {block(R"({"type":"heading","Level":1})"), "unknown field `Level`, expected one of `id`, `level`, `content`",
       "abstract[0]"},
      {block(R"({"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"pre","content":[{"type":"x"}]}]})"),
       "unknown variant `x`, expected " + kNodeNames, "abstract[0]"},
      {doc(R"("claims":[{"number":1,"content":[{"type":"claimtext"}]}])"),
       "unknown variant `claimtext`, expected `claimText` or `page`", "claims[0].content[0].type"},
      {doc(R"("claims":[{"number":1,"content":[{"type":"claimText","depth":255}]}])"), "ok", ""},
      {doc(R"("claims":[{"number":1,"content":[{"type":"claimText","depth":256}]}])"),
       "invalid value: integer `256`, expected u8", "claims[0].content[0]"},
      {doc(R"("claims":[{"number":1,"content":[{"type":1}]}])"), "invalid type: integer `1`, expected variant identifier",
       "claims[0].content[0].type"},
  });
}

// Faults: invalid UTF-8 is refused in texts and keys; document texts quoted in
// messages cannot carry line breaks or terminal controls.
TEST(FaultCases, InvalidUtf8AndEscapedMessages) {
  // \xFF cannot occur in UTF-8, \xC0\xAF is an overlong form of the slash and \xED\xA0\x80 encodes
  // the surrogate U+D800. For a bad byte in a value the path names the member, but for one in a
  // key it ends in ?, as there is no valid key to show.
  check({
      {doc("\"title\":\"a\xFF\""), "invalid unicode code point", "title"},
      {doc("\"title\":\"\xC0\xAF\""), "invalid unicode code point", "title"},
      {doc("\"title\":\"\xED\xA0\x80\""), "invalid unicode code point", "title"},
      {"{\"a\xFF\":1}", "invalid unicode code point", "?"},
      {doc("\"title_content\":[{\"type\":\"text\",\"text\":\"a\",\"k\xFF\":1}]"), "invalid unicode code point",
       "title_content[0].?"},
  });
  auto bad_key = parse_patent_document(R"({"a\nFAKE \u001b[31m":1})");
  ASSERT_FALSE(bad_key.ok());
  const std::string& text = bad_key.error().message;
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_EQ(text.rfind("unknown field `a\\nFAKE \\u{1b}[31m`, expected one of ", 0), 0u) << text;
  // The key is quoted a second time in the path, which has to be escaped as well.
  EXPECT_NE(text.find(" at a\\nFAKE \\u{1b}[31m"), std::string::npos) << text;

  // A variant name from the document goes into the message too, here with a carriage return,
  // written as \r.
  auto bad_variant = parse_patent_document(doc(R"("status":"x\r\ny")"));
  ASSERT_FALSE(bad_variant.ok());
  EXPECT_EQ(bad_variant.error().message.rfind("unknown variant `x\\r\\ny`", 0), 0u);
  // The date message quotes its input without backquotes; the line break in it has to come out as
  // \n too.
  auto bad_date = parse_patent_document(doc(R"("grant_date":"2020\n01-01")"));
  ASSERT_FALSE(bad_date.ok());
  EXPECT_EQ(bad_date.error().message.rfind("Invalid ISO date 2020\\n01-01 at line", 0), 0u);
}

}  // namespace

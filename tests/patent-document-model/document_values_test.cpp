// What a successful read holds: the array form of a document equals its
// object form, defaults and normalised values are as the model says, and the
// validated values accept exactly their grammar.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "patent-document-model/parse_patent_document.h"
#include "patent-document-model/reading/descriptor.h"
#include "patent-document-model/reading/value_readers.h"
#include "patent-document-model/reading/declarations.h"

namespace {

namespace pdm = patent_document_model;
using nlohmann::ordered_json;

// Records appear here both as objects and as arrays, and enum values both as plain strings and as
// one-key objects with null, such as {"italic": null}. The checks below rely on some of the
// values: a repeated "de" key, a repeated ipc symbol, whole floats such as 640.0 and 1e2, a
// negative event id and the largest u32, 4294967295.
const char* kFullDocument = R"({
  "publication_number": "EP1234567A1", "country": "EP", "doc_number": "1234567", "kind": "A1",
  "family_id": 4294967295, "is_representative": false, "status": {"In-force - Challenged": null},
  "title": "Widget", "rule_47": true, "language": "en", "publication_date": "2020-02-29",
  "title_content": [{"type": "text", "text": "Wid", "marks": ["bold", {"italic": null}]}, ["break"]],
  "priorities": [["US1", "2019-01-01"]], "ipc": ["A01B 1/00", "A01B 1/00"],
  "ipc_entries": [{"symbol": "A01B", "writer": "docdb", "role": {"main": null}, "version": "2006-01-01"}],
  "locarno": [null, "05-01"], "csets": [{"group_number": "1", "entries": [["A01C"]]}],
  "applicants": [{"name": "ACME", "representatives": [["Rep", null, null, ["R"]]]}],
  "examiners": [["Smith", "primary"]], "opponents": [{"name": "O", "representative": {"name": "P"}}],
  "citations": [{"category": "X", "type": "patent", "date": "2019"},
                ["npl", "n1", ["a"], "Some paper", [{"type": "text", "text": "t"}], {"authors": ["A"]}]],
  "family": [["EP1", "EP", "A1", "Lapsed", null, true]],
  "legal_events": [[7, -3, "EP", "2021-01-01", "CODE"],
                   {"sequence_number": 8, "providing_office": "EP", "date": "2021-02-01", "code": "C",
                    "parties": [["applicant", ["A"]]], "spc_registrations": [["DE", "1", null, "L", "R"]]}],
  "designated_states": [["DE", "In-force"]], "upc": {"opt_out": [true]}, "unitary_effect": "registered",
  "upp": [null, null, "ok", null, null, null, ["DE"]], "pct": {"filing_language": "de"},
  "related_documents": [["divisional"]], "no_opposition_filed": true,
  "term_of_grant": {"lapses": [["FR"]], "extension": 12}, "free_text": [["en", "note"]],
  "page_count": 0, "figures": [{"id": "f1", "file": "f1.png", "width": 640.0, "height": -3.0}],
  "search_reports": [{"pages": [["p", "p.pdf", 2.5, 1e2]], "abstract_modified": false}],
  "abstract": [{"type": "paragraph", "content": [{"type": "text", "text": "abc"}]}, ["page", 2]],
  "claims": [{"number": 1, "content": [{"type": "claimText", "depth": 1, "content": [["text", "x"]]}]}],
  "exemplary_claims": [1, 1], "claim_sets": [[null, "en", null, null, [[2]]]],
  "translations": {"title": {"fr": "a", "de": "b", "en": "c", "de": "d"}},
  "molecules": [[["C", null, "salt", "independent_claim", [1], null, null, null, null, null]], false, null],
  "sources": {"docdb": ["2021-05-01"]}
})";

// The document's array form: its members in declaration order, each left-out
// member written as its default (null, [], false or an empty object).
std::string array_form(const std::string& object_text) {
  ordered_json object = ordered_json::parse(object_text);
  ordered_json array = ordered_json::array();
  const auto& fields = pdm::reading::RecordTraits<pdm::PatentDocument>::desc().fields();
  for (const auto& f : fields) {
    std::string name(f.name);
    if (object.contains(name)) {
      array.push_back(object[name]);
    } else if (f.presence == pdm::reading::Presence::kOptional) {
      // Presence tells optional members from the others, but does not tell a flag, a map and a
      // list apart, so those are chosen by name below. A new non-optional flag or map needs its
      // own branch, or it would be written as [].
      array.push_back(nullptr);
    } else if (name == "rule_47" || name == "no_opposition_filed") {
      array.push_back(false);
    } else if (name == "translations") {
      array.push_back(ordered_json::object());
    } else {
      // Required members have to be in the input: a publication_number left out would end up as []
      // where the reader expects a string.
      array.push_back(ordered_json::array());
    }
  }
  // One element per declared field. Adding a field to the record changes this number, and with it
  // the length quoted in the reader's messages for a short array.
  EXPECT_EQ(array.size(), 152u);
  return array.dump();
}

TEST(DocumentValues, ArrayFormEqualsObjectForm) {
  auto from_object = pdm::parse_patent_document(kFullDocument);
  ASSERT_TRUE(from_object.ok()) << from_object.error().to_string();
  std::string array_text = array_form(kFullDocument);
  auto from_array = pdm::parse_patent_document(array_text);
  ASSERT_TRUE(from_array.ok()) << from_array.error().to_string();
  EXPECT_TRUE(*from_object == *from_array);

  // The translations object repeats a key, which an ordered_json round trip
  // keeps only once; compare a second document without translations too.
  std::string minimal = R"({"publication_number":"P","country":"C","doc_number":"1","kind":"A","sources":{}})";
  auto a = pdm::parse_patent_document(minimal);
  auto b = pdm::parse_patent_document(array_form(minimal));
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_TRUE(*a == *b);
}

// The document's text with the whitespace outside strings taken out, then
// with `spaced` put before every colon and after every comma.
std::string respaced(std::string_view text, std::string_view spaced) {
  // Tracks whether the current character is inside a string, so that blanks in values such as
  // "In-force - Challenged" are copied unchanged. With spaced = " ", the text {"a": 1, "b": 2}
  // becomes {"a" :1, "b" :2}.
  std::string out;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      out += c;
      if (c == '\\') {
        // Copies the escaped character along with its backslash, so that \" does not end the
        // string. The text has to be well-formed, with a character after the backslash.
        out += text[++i];
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
    if (c == ':') out += spaced;
    out += c;
    if (c == ',') out += spaced;
    in_string = c == '"';
  }
  return out;
}

// Keys are matched in place in compact text and read in full otherwise.
TEST(DocumentValues, CompactAndSpacedTextsReadAlike) {
  auto expected = pdm::parse_patent_document(kFullDocument);
  ASSERT_TRUE(expected.ok()) << expected.error().to_string();
  // An empty spacing gives the compact text; the other two put a blank, or a line break and a tab,
  // between a key and its colon.
  for (std::string_view spaced : {"", " ", "\n\t"}) {
    std::string text = respaced(kFullDocument, spaced);
    auto r = pdm::parse_patent_document(text);
    ASSERT_TRUE(r.ok()) << r.error().to_string() << "\n" << text;
    EXPECT_TRUE(*r == *expected) << text;
  }
}

TEST(DocumentValues, HoldsWhatWasRead) {
  auto r = pdm::parse_patent_document(kFullDocument);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  const pdm::PatentDocument& d = *r;
  EXPECT_EQ(d.family_id, 4294967295u);
  EXPECT_EQ(d.status, pdm::PatentStatus::kInForceChallenged);
  EXPECT_TRUE(d.rule_47);
  EXPECT_TRUE(d.no_opposition_filed);
  EXPECT_EQ(d.page_count, 0u);
  EXPECT_FALSE(d.doc_id.has_value());
  EXPECT_EQ(d.ipc.size(), 2u);
  ASSERT_EQ(d.title_content.size(), 2u);
  EXPECT_EQ(d.title_content[1].kind(), pdm::NodeKind::kBreak);
  const auto& text = std::get<pdm::Text>(d.title_content[0].value);
  // One mark was written as "bold" and the other as {"italic": null}; both spellings give the same
  // kind of value.
  EXPECT_EQ(text.marks, (std::vector<pdm::Mark>{pdm::Mark::kBold, pdm::Mark::kItalic}));
  ASSERT_EQ(d.citations.size(), 2u);
  EXPECT_EQ(d.citations[0].kind(), pdm::CitationKind::kPatent);
  const auto& npl = std::get<pdm::NplCitation>(d.citations[1].value);
  EXPECT_EQ(npl.text, "Some paper");
  ASSERT_TRUE(npl.parts.has_value());
  EXPECT_EQ(npl.parts->authors, std::vector<std::string>{"A"});
  ASSERT_EQ(d.legal_events.size(), 2u);
  // [7, -3, ...] is the array form of an event, in which event_id is the second element.
  EXPECT_EQ(d.legal_events[0].event_id, -3);
  EXPECT_EQ(d.legal_events[1].spc_registrations[0].region, "R");
  ASSERT_TRUE(d.upc && d.upc->opt_out);
  // opt_out was written as the array [true]: the first element is filed, and withdrawn, which was
  // left out, takes false.
  EXPECT_TRUE(d.upc->opt_out->filed);
  EXPECT_FALSE(d.upc->opt_out->withdrawn);
  EXPECT_EQ(d.unitary_effect, pdm::UnitaryEffect::kRegistered);
  ASSERT_TRUE(d.opponents[0].representative);
  EXPECT_EQ(d.opponents[0].representative->name, "P");
  EXPECT_EQ(d.family[0].status, pdm::PatentStatus::kLapsed);
  EXPECT_EQ(d.family[0].is_family_representative, true);
  EXPECT_FALSE(d.family[0].is_representative.has_value());
  // Whole floats within 2^53 - 1 become integers; others stay floats.
  EXPECT_EQ(d.figures[0].width, pdm::JsonNumber::from_unsigned(640));
  EXPECT_EQ(d.figures[0].height, pdm::JsonNumber::from_negative(-3));
  EXPECT_FALSE(d.figures[0].is_representative);
  EXPECT_EQ(d.search_reports[0].pages[0].width, pdm::JsonNumber::from_float(2.5));
  // 1e2 is written as a float but equals 100, so it is stored as the unsigned integer 100.
  EXPECT_EQ(d.search_reports[0].pages[0].height, pdm::JsonNumber::from_unsigned(100));
  EXPECT_EQ(d.search_reports[0].abstract_modified, false);
  EXPECT_FALSE(d.search_reports[0].title_modified.has_value());
  // Maps are ordered by key; a repeated key keeps the later value.
  std::vector<std::pair<std::string, std::string>> title(d.translations.title.begin(), d.translations.title.end());
  EXPECT_EQ(title, (std::vector<std::pair<std::string, std::string>>{{"de", "d"}, {"en", "c"}, {"fr", "a"}}));
  EXPECT_TRUE(d.translations.claims.empty());
  ASSERT_TRUE(d.molecules);
  EXPECT_EQ(d.molecules->molecules[0].role, pdm::MoleculeRole::kSalt);
  ASSERT_TRUE(d.sources.docdb);
  EXPECT_EQ(d.sources.docdb->last_updated.text, "2021-05-01");
  EXPECT_FALSE(d.sources.inpadoc.has_value());
}

// The five required members are enough, here in an order other than the declared one. The expected
// document is default-constructed, so a reader that filled in something other than a field's
// default would fail the comparison.
TEST(DocumentValues, MinimalDocumentTakesDefaults) {
  auto r = pdm::parse_patent_document(R"({"sources":{},"kind":"A","doc_number":"1","country":"C","publication_number":""})");
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  pdm::PatentDocument expected;
  expected.kind = "A";
  expected.doc_number = "1";
  expected.country = "C";
  EXPECT_TRUE(*r == expected);
}

TEST(ValidatedValues, IsoDateGrammar) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Four digits, two and two, with hyphens between, and a day that exists: 2000 is a leap year
  // because 400 divides it, 1900 is not because 100 does and 400 does not, and year 0000 counts as
  // leap. The last row uses full-width digits, which are not ASCII digits.
  const Case cases[] = {
      {"2020-02-29", true},  {"2000-02-29", true},  {"0000-02-29", true},  {"9999-12-31", true},
      {"2021-02-29", false}, {"1900-02-29", false}, {"2021-04-31", false}, {"2021-1-05", false},
      {"20210105", false},   {"2021-13-01", false}, {"2021-00-10", false}, {"2021-01-00", false},
      {"2021-01-32", false}, {"+021-01-01", false}, {"2021/01/01", false}, {"2021-01-01T00:00", false},
      {" 2021-01-0", false}, {"", false},           {"２０２１-01-01", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pdm::check_iso_date(c.text).has_value(), c.ok) << c.text;
}

TEST(ValidatedValues, PartialDatesAndLanguageCodes) {
  // A partial date is a year, a year and month, or a full date. The bare year 0000 is refused
  // although 0000-05 and 0000-05-01 pass.
  for (const char* ok : {"2021", "2021-12", "0000-05", "0000-05-01", "2020-02-29"})
    EXPECT_TRUE(pdm::check_partial_iso_date(ok).has_value()) << ok;
  // A full date is still checked against the calendar, so 2021-02-30 fails, and a month keeps its
  // two digits, so 2021-1 fails.
  for (const char* bad : {"0000", "2021-13", "2021-00", "2021-1", "2021-02-30", "21", "2021-1-01"})
    EXPECT_FALSE(pdm::check_partial_iso_date(bad).has_value()) << bad;
  for (const char* ok : {"en", "deu"}) EXPECT_TRUE(pdm::check_language_code(ok).has_value()) << ok;
  // "é" takes two bytes in UTF-8, the right length for a code, but its bytes are not lower-case
  // ASCII letters.
  for (const char* bad : {"EN", "e", "engl", "e1", "", "é"}) EXPECT_FALSE(pdm::check_language_code(bad).has_value()) << bad;
}

TEST(ValidatedValues, NumbersAndWhitespace) {
  using N = pdm::JsonNumber;
  EXPECT_EQ(pdm::normalize_json_number(N::from_float(640.0)), N::from_unsigned(640));
  // Negative zero is turned into plain unsigned 0, so it compares equal to a 0 written without a
  // sign.
  EXPECT_EQ(pdm::normalize_json_number(N::from_float(-0.0)), N::from_unsigned(0));
  // 2^53 - 1 is the largest value converted. From 2^53 on, neighbouring integers can share one
  // double: 9007199254740992.0 could also stand for 9007199254740993, so it stays a float.
  EXPECT_EQ(pdm::normalize_json_number(N::from_float(9007199254740991.0)), N::from_unsigned(9007199254740991u));
  EXPECT_EQ(pdm::normalize_json_number(N::from_float(9007199254740992.0)), N::from_float(9007199254740992.0));
  EXPECT_EQ(pdm::normalize_json_number(N::from_float(-2.5)), N::from_float(-2.5));
  EXPECT_EQ(pdm::strip_ascii_whitespace("A61K 31/00"), "A61K31/00");
  EXPECT_EQ(pdm::strip_ascii_whitespace(" \t\n\f\r"), "");
  // A vertical tab and a no-break space (bytes C2 A0) are not in the set that is removed: space,
  // tab, line feed, form feed and carriage return.
  EXPECT_EQ(pdm::strip_ascii_whitespace("a\vb\xC2\xA0"), "a\vb\xC2\xA0");
}

}  // namespace

// The patent document columns: the table itself, the value of each column from a
// table of cases, and the cells of a minimal and a full fixture document.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "patent-document-model/columns/patent_columns.h"
#include "patent-document-model/columns/value_builders.h"
#include "patent-document-model/parse_patent_document.h"

namespace {

namespace pdm = patent_document_model;
using Json = nlohmann::ordered_json;

const std::string kFixtures = VANTRELO_SOURCE_DIR "/tests/patent-document-model/columns/";

// A file that cannot be opened gives an empty text, not an error here; the callers' parsing or
// size checks fail instead.
std::string read_text(const std::string& name) {
  std::ifstream in(kFixtures + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// "name<TAB>rest" lines, "#" lines left out.
std::vector<std::pair<std::string, std::string>> tab_lines(const std::string& name) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::istringstream in(read_text(name));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // Without a tab this is npos, and npos + 1 wraps to 0, so the whole line lands in both halves
    // of the pair: a line "title" becomes {title, title}.
    size_t tab = line.find('\t');
    lines.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return lines;
}

// A failed parse is recorded with EXPECT, which does not stop the test, and an empty document is
// handed back. The caller's own comparisons still run, so a bad fixture can show this failure
// first and mismatches after it.
pdm::PatentDocument parse(const std::string& text) {
  auto parsed = pdm::parse_patent_document(text);
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().to_string());
  return parsed.ok() ? std::move(parsed).value() : pdm::PatentDocument{};
}

// Order is part of the check: row i of the text file has to name column i and its kind.
TEST(PatentColumns, TableMatchesTheListedColumns) {
  auto listed = tab_lines("patent_columns.txt");
  ASSERT_EQ(listed.size(), pdm::columns::PATENT_COLUMNS.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(pdm::columns::PATENT_COLUMNS[i].name, listed[i].first) << i;
    EXPECT_EQ(pdm::value_kind_name(pdm::columns::PATENT_COLUMNS[i].kind), listed[i].second) << i;
  }
  // Comparing the addresses shows that kind_columns() hands out this very table and not a copy
  // with equal contents.
  EXPECT_EQ(pdm::columns::PATENT_COLUMNS.data(), pdm::kind_columns(pdm::DocumentKind::kPatent).data());
}

TEST(PatentColumns, ValueCaseTable) {
  Json cases = Json::parse(read_text("column_cases.json"));
  ASSERT_FALSE(cases.empty());
  for (const Json& c : cases) {
    // The minimal document is read afresh for each case, so members set by one case do not leak
    // into the next. Assigning a key replaces an existing member in place and appends a new one at
    // the end.
    Json doc = Json::parse(read_text("minimal_document.json"));
    for (const auto& [key, value] : c["members"].items()) doc[key] = value;
    pdm::PatentDocument document = parse(doc.dump());
    Json value = pdm::columns::column_value(document, c["column"].get<std::string>());
    // Member order counts: the cells sort members, the values do not.
    EXPECT_EQ(value.dump(), c["value"].dump()) << c["name"].get<std::string>();
  }
}

void expect_cells(const std::string& document_file, const std::string& cells_file) {
  pdm::PatentDocument document = parse(read_text(document_file));
  auto cells = pdm::columns::column_cells(document, pdm::columns::PATENT_COLUMNS);
  auto expected = tab_lines(cells_file);
  ASSERT_EQ(cells.size(), expected.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i].name, expected[i].first);
    EXPECT_EQ(cells[i].text, expected[i].second) << cells[i].name;
    // A cell is JSON text, in which a line break inside a string is written as the two characters
    // \n; a raw one would break the one-line form.
    EXPECT_EQ(cells[i].text.find('\n'), std::string::npos) << cells[i].name;
  }
}

TEST(PatentColumns, CellsOfAMinimalDocumentAreEmpty) { expect_cells("minimal_document.json", "minimal_document_cells.txt"); }

TEST(PatentColumns, CellsOfAFullDocumentSortMembers) { expect_cells("full_document.json", "full_document_cells.txt"); }

TEST(PatentColumns, CellsFollowTheCallersList) {
  pdm::PatentDocument document = parse(read_text("full_document.json"));
  // The caller's list decides which cells come out and in what order. No value is found for
  // "nothing", hence null; "family" holds an array but is asked for as text.
  const pdm::ColumnSpec asked[] = {{"title", pdm::ValueKind::kText},
                                   {"nothing", pdm::ValueKind::kNumber},
                                   {"family", pdm::ValueKind::kText}};
  auto cells = pdm::columns::column_cells(document, asked);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0].text, R"("Fastening \"clip\"\nfor cables")");
  EXPECT_EQ(cells[1].text, "null");
  EXPECT_EQ(cells[2].text, R"("")");  // an array is no text
}

TEST(ValueBuilders, KeepMembersTouchesOnlyObjectElementsOfArrays) {
  const std::string_view names[] = {"a", "c"};
  Json value = Json::parse(R"([{"c":1,"b":2,"a":3}, 4, "s", {"b":1}])");
  // The names just select: the kept members stay in the object's order, c before a, though the
  // list has a first.
  EXPECT_EQ(pdm::columns::keep_members(value, names).dump(), R"([{"c":1,"a":3},4,"s",{}])");
  Json object = Json::parse(R"({"b":1})");
  EXPECT_EQ(pdm::columns::keep_members(object, names), object);
}

TEST(ValueBuilders, ListAndTextValues) {
  const std::string two_empty[] = {"", ""};
  EXPECT_EQ(pdm::columns::list_value(two_empty).dump(), R"(["",""])");
  // The joined text "a | |  b" is split at the first separator from the start.
  const std::string tricky[] = {"a |", " b"};
  EXPECT_EQ(pdm::columns::list_value(tricky).dump(), R"(["a","|  b"])");
  EXPECT_EQ(pdm::columns::text_value(std::nullopt), "");
  EXPECT_EQ(pdm::columns::text_value("x"), "x");
  EXPECT_EQ(pdm::columns::kDesignatedStateCountries.size(), 40u);
}

}  // namespace

// Document kinds, their column tables and the cell text of a value, the cells
// from a table of cases in a fixture file.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "patent-document-model/kinds/column_cell.h"
#include "patent-document-model/kinds/document_kind.h"

namespace {

namespace pdm = patent_document_model;
using Json = nlohmann::ordered_json;
using pdm::ValueKind;

TEST(DocumentKind, FromNameIsExact) {
  EXPECT_EQ(pdm::document_kind_from_name("patent"), pdm::DocumentKind::kPatent);
  EXPECT_EQ(pdm::document_kind_from_name("paper"), pdm::DocumentKind::kPaper);
  EXPECT_EQ(pdm::document_kind_from_name("standard"), pdm::DocumentKind::kStandard);
  // The match is on the whole name: case, a plural s and surrounding blanks are not forgiven.
  for (const char* other : {"Patent", "patents", "standards", "paper ", " paper", "", "PAPER"}) {
    EXPECT_EQ(pdm::document_kind_from_name(other), std::nullopt) << other;
  }
}

TEST(DocumentKind, TablesHaveTheirSizesAndUniqueNames) {
  const std::map<pdm::DocumentKind, size_t> sizes = {
      {pdm::DocumentKind::kPatent, 21}, {pdm::DocumentKind::kPaper, 22}, {pdm::DocumentKind::kStandard, 23}};
  for (const auto& [kind, size] : sizes) {
    auto names = pdm::kind_column_list(pdm::kind_columns(kind));
    EXPECT_EQ(names.size(), size);
    // The set drops repeats, so an equal size means that no name occurs twice in the table.
    std::set<std::string_view> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), size);
  }
  auto paper = pdm::kind_column_list(pdm::kind_columns(pdm::DocumentKind::kPaper));
  EXPECT_EQ((std::vector<std::string_view>(paper.begin(), paper.begin() + 3)),
            (std::vector<std::string_view>{"title", "abstract", "authors"}));
  EXPECT_EQ(paper.back(), "referenced_works_count");
  auto standard = pdm::kind_columns(pdm::DocumentKind::kStandard);
  // Pins one inner position, index 13 of 23, so a column inserted or dropped before it is noticed.
  EXPECT_EQ(standard[13], (pdm::ColumnSpec{"is_latest_in_release", ValueKind::kBoolean}));
  EXPECT_EQ(standard.back(), (pdm::ColumnSpec{"patents", ValueKind::kList}));
}

// Looks the kind up by comparing with value_kind_name(), so the fixture uses the names the code
// itself prints. An unknown name is a failure, and kText is returned just to let the loop go on.
ValueKind value_kind(const std::string& name) {
  for (auto kind : {ValueKind::kText, ValueKind::kDate, ValueKind::kList, ValueKind::kJson, ValueKind::kNumber,
                    ValueKind::kBoolean}) {
    if (pdm::value_kind_name(kind) == name) return kind;
  }
  ADD_FAILURE() << "no value kind " << name;
  return ValueKind::kText;
}

TEST(ColumnCell, CaseTable) {
  std::ifstream in(VANTRELO_SOURCE_DIR "/tests/patent-document-model/kinds/cell_text_cases.json");
  Json cases = Json::parse(in);
  ASSERT_FALSE(cases.empty());
  for (const Json& c : cases) {
    // A case without "value" passes a null pointer, which is a different input from a pointer to
    // JSON null.
    const Json* value = c.contains("value") ? &c["value"] : nullptr;
    // Copied before the call, so that a change of the caller's value shows in the comparison at
    // the end.
    Json before = value ? *value : Json();
    std::string cell = pdm::column_cell_json_text(value_kind(c["kind"]), value);
    EXPECT_EQ(cell, c["cell"].get<std::string>()) << c.dump();
    EXPECT_EQ(cell.find('\n'), std::string::npos) << c.dump();
    // The caller's value keeps its member order.
    if (value) {
      EXPECT_EQ(value->dump(), before.dump());
    }
  }
}

// By default nlohmann writes a NaN as null, but throws on a string that is not UTF-8. A lone \xff
// and a cut-off two-byte sequence inside a list both have to give a null cell; for the list the
// whole value becomes null and not just the bad member.
TEST(ColumnCell, ValuesTheWriterRefusesOrCannotWrite) {
  Json nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(pdm::column_cell_json_text(ValueKind::kNumber, &nan), "null");
  Json not_utf8 = std::string("\xff");
  EXPECT_EQ(pdm::column_cell_json_text(ValueKind::kText, &not_utf8), "null");
  Json list = Json::array({Json{{"k", std::string("\xc3")}}});
  EXPECT_EQ(pdm::column_cell_json_text(ValueKind::kList, &list), "null");
}

}  // namespace

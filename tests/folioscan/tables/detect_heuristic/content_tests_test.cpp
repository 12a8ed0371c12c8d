// The content tests of a candidate borderless table: key-value forms, row
// fill, data-like cells and cut-up running text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/tables/detect_heuristic/content_tests.h"

namespace folioscan::tables::detect_heuristic {
namespace {

// `rows` rows of `columns` cells, the first `filled` of each given `text`.
CellGrid grid_of(std::size_t rows, std::size_t columns, std::size_t filled, const std::string& text) {
  CellGrid g(rows, std::vector<std::string>(columns));
  for (auto& row : g)
    for (std::size_t c = 0; c < filled; ++c) row[c] = text;
  return g;
}

// Rows of `columns` cells with the given numbers of leading filled cells.
CellGrid grid_with_fills(std::size_t columns, const std::vector<std::size_t>& fills) {
  CellGrid g;
  for (std::size_t f : fills) {
    std::vector<std::string> row(columns);
    for (std::size_t c = 0; c < f; ++c) row[c] = "x";
    g.push_back(row);
  }
  return g;
}

TEST(ContentTestsTest, KeyValueLayout) {
  CellGrid form = grid_of(10, 2, 2, "v");
  for (auto& row : form) row[0] = "Name:";
  EXPECT_TRUE(is_key_value_layout(form));
  // Seven columns is a table whatever its first column says.
  CellGrid wide = grid_of(10, 7, 2, "v");
  for (auto& row : wide) row[0] = "Name:";
  EXPECT_FALSE(is_key_value_layout(wide));
  // Capitals (with brackets) are keys too, but only from four bytes on.
  CellGrid caps = form;
  for (auto& row : caps) row[0] = "TOTAL (EUR)";
  EXPECT_TRUE(is_key_value_layout(caps));
  for (auto& row : caps) row[0] = "ABC";
  EXPECT_FALSE(is_key_value_layout(caps));
  // Rows filling three cells are no form.
  CellGrid full = grid_of(10, 3, 3, "v");
  for (auto& row : full) row[0] = "Name:";
  EXPECT_FALSE(is_key_value_layout(full));
  EXPECT_FALSE(is_key_value_layout({}));
}

TEST(ContentTestsTest, ConsistentColumns) {
  struct Case {
    const char* name;
    std::size_t columns;
    std::vector<std::size_t> fills;
    bool want;
  };
  const std::vector<Case> cases = {
      {"mode 3, all within 2", 6, {3, 3, 3, 2, 5, 3}, true},
      {"fewer than three rows", 6, {0, 6}, true},
      {"equal counts: the larger fill is the mode", 6, {0, 0, 6, 6, 5}, true},
      // Mode 2; only the two rows of 2 lie within 2 of it (0.25 of 8 rows).
      {"narrow grid needs more than 0.4", 15, {2, 2, 9, 10, 11, 12, 13, 14}, false},
      // Sixteen columns: a tolerance of 4 takes in the 6, and 0.375 > 0.25.
      {"wide grid, a quarter of the columns either side", 16, {2, 2, 6, 10, 11, 12, 13, 14}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(has_consistent_columns(grid_with_fills(c.columns, c.fills)), c.want) << c.name;
}

TEST(ContentTestsTest, DataLikeCells) {
  // A header row, then one row whose first cell decides: in a two-column
  // grid in the main pass, one data-like cell of two is a share of 0.5.
  const std::pair<const char*, bool> cases[] = {
      {"1,234.5", true},     {"12/2020", true},    {"1990-1995", true},      {"2021-12-31", true},
      {"A12", true},         {"x2000", true},      {"12 V", true},           {"Area 51", true},
      {"3 mA", true},        {"5 \u00B5s", true},  {"(see 4)", true},        {"\u00B0C to \u00B0F", true},
      {"1/2", false},      {"word", false},      {"hello world", false},   {"(note)", false},
      {"\u00C1rea", false},
  };
  for (const auto& [text, want] : cases) {
    const CellGrid g{{"Head", "Head"}, {text, "plain words"}};
    EXPECT_EQ(has_table_like_content(g, false), want) << text;
  }
}

TEST(ContentTestsTest, TableLikeContentByPass) {
  const std::string s25(25, 'a'), s26(26, 'a'), s40(40, 'a');
  struct Case {
    const char* name;
    CellGrid grid;
    bool body_font_pass;
    bool want;
  };
  const std::vector<Case> cases = {
      {"nothing below the first row", {{"1", "2", "3"}}, false, false},
      {"three columns always", {{"h", "h", "h"}, {"a", "b", "c"}}, false, true},
      // One data cell in four: 0.25 passes the main pass, not the body-font one.
      {"main pass share", {{"h", "h"}, {"12", s40}, {s40, s40}}, false, true},
      {"body pass share", {{"h", "h"}, {"12", s40}, {s40, s40}}, true, false},
      {"body pass: short two-column cells", {{"h", "h"}, {s25, s25}}, true, true},
      {"body pass: 26 bytes on average is not short", {{"h", "h"}, {s26, s26}}, true, false},
      {"body pass: one column", {{"h"}, {"a"}}, true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_table_like_content(c.grid, c.body_font_pass), c.want) << c.name;
}

TEST(ContentTestsTest, ParagraphContent) {
  const std::string long61(61, 'w'), long45(45, 'w');
  CellGrid sparse = grid_of(11, 4, 1, "x");
  CellGrid dense = grid_of(11, 4, 2, "x");
  struct Case {
    const char* name;
    CellGrid grid;
    bool want;
  };
  const std::vector<Case> cases = {
      {"line fragments ending in a hyphen", {{"inter-", "na-"}, {"tional", "tion"}, {"a", "b"}}, true},
      {"a hyphen after a digit is no break", {{"1990-", "x"}, {"a", "b"}, {"c", "d"}}, false},
      {"three cells or fewer", {{"con-", "tin-"}, {"ued", ""}}, false},
      {"eleven rows, three in four cells empty", sparse, true},
      {"eleven rows, half the cells empty", dense, false},
      {"letter-spaced heading", {{"T a b l e o n e", "x"}, {"a", "b"}, {"c", "d"}}, true},
      {"a spaced text shorter than nine", {{"T a b l", "x"}, {"a", "b"}, {"c", "d"}}, false},
      {"mostly long cells", {{long61, long61}, {"a", "b"}}, true},
      {"a quarter long, a long mean", {{long61, long61}, {long45, long45}, {long45, long45}, {long45, "a"}}, true},
      {"a quarter long, a short mean", {{long61, long61}, {"a", "b"}, {"c", "d"}, {"e", "f"}}, false},
      {"short cells", {{"a", "b"}, {"c", "d"}, {"e", "f"}}, false},
      {"no columns", {{}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_paragraph_content(c.grid), c.want) << c.name;
}

}  // namespace
}  // namespace folioscan::tables::detect_heuristic

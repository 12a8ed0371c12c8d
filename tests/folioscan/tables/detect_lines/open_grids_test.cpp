// Grids that rules do not close: `l|c|c|r` tables whose outer columns lie
// outside the vertical rules (with or without top and bottom rules), and
// tables of bottom borders only, whose header stands over the first rule.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_lines/line_page.h"

namespace folioscan::tables::detect_lines {
namespace {

using testing::LinePage;
using Grid = std::vector<std::vector<std::string>>;

void put_word(LinePage& p, float x, float y, const std::string& s) { p.text(x, y, s, 4.5f * static_cast<float>(s.size())); }
void centred(LinePage& p, float middle, float y, const std::string& s) {
  const float w = 4.5f * static_cast<float>(s.size());
  p.text(middle - 0.5f * w, y, s, w);
}

const Grid kCells{{"Region Figure", "Axis", "Series", "Households"},
                  {"Delta", "927.7", "23.7", "Alpha"},
                  {"Scale", "490.5", "675.6", "North"},
                  {"Omega", "853.7", "743.6", "Beta"}};

// Prose around the table, so that the table holds a small share of the page.
void surrounding_prose(LinePage& p) {
  for (int l = 0; l < 40; ++l)
    put_word(p, 60, l < 20 ? 920 - 10 * static_cast<float>(l) : 560 - 10 * static_cast<float>(l - 20), "Words of running text");
}

// Vertical rules between the columns only; rules between the rows, and
// above and below the table when `outer`. Without its third column the
// table is `l|c|r`: two column rules, each outer column beyond one.
LinePage inner_ruled(bool outer, bool third_column = true) {
  LinePage p;
  surrounding_prose(p);
  const float rows[] = {690, 676, 662, 648};
  const float right = third_column ? 390 : 310;
  for (std::size_t r = 0; r < 4; ++r) {
    put_word(p, 60, rows[r], kCells[r][0]);
    centred(p, 190, rows[r], kCells[r][1]);
    if (third_column) centred(p, 280, rows[r], kCells[r][2]);
    put_word(p, third_column ? 330 : 250, rows[r], kCells[r][3]);
  }
  for (float y : {685.0f, 671.0f, 657.0f}) p.hline(55, right, y);
  if (outer) {
    p.hline(55, right, 699);
    p.hline(55, right, 644);
  }
  for (float x : {140.0f, 240.0f, 320.0f})
    if (third_column || x < 300) p.vline(x, 644, 699);
  return p;
}

TEST(OpenGridsTest, OuterColumnsAndRowsOutsideTheRulesBelongToTheTable) {
  for (bool third_column : {true, false})
    for (bool outer : {true, false}) {
      SCOPED_TRACE(std::string(outer ? "rules above and below" : "inner rules only") +
                   (third_column ? ", l|c|c|r" : ", l|c|r"));
      Grid expected = kCells;
      if (!third_column)
        for (auto& row : expected) row.erase(row.begin() + 2);
      const auto tables = inner_ruled(outer, third_column).detect();
      ASSERT_EQ(tables.size(), 1u);
      EXPECT_EQ(tables[0].cells, expected);
    }
}

TEST(OpenGridsTest, ACaptionJustOverTheTopRuleIsNoHeaderRow) {
  // The caption's words run together across the column rules' positions.
  for (bool third_column : {true, false}) {
    SCOPED_TRACE(third_column ? "l|c|c|r" : "l|c|r");
    LinePage p = inner_ruled(true, third_column);
    put_word(p, 100, 704, "Total");
    put_word(p, 124, 704, "Rural");
    put_word(p, 148, 704, "Imports");
    put_word(p, 183, 704, "thousands");
    put_word(p, 226, 704, "by");
    put_word(p, 237, 704, "region");
    const auto tables = p.detect();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cells.front().front(), "Region Figure");
  }
}

// Each cell ruled under its text only, one segment a cell.
LinePage bottom_borders() {
  LinePage p;
  surrounding_prose(p);
  const float lefts[] = {55, 150, 250, 320};
  const float rights[] = {148, 248, 318, 400};
  float y = 690;
  for (const auto& row : kCells) {
    put_word(p, 60, y, row[0]);
    put_word(p, 155, y, row[1]);
    put_word(p, 255, y, row[2]);
    put_word(p, 325, y, row[3]);
    for (std::size_t c = 0; c < 4; ++c) p.hline(lefts[c], rights[c], y - 4);
    y -= 14;
  }
  return p;
}

TEST(OpenGridsTest, HeaderOverTheFirstBottomBorderIsTheFirstRow) {
  const auto tables = bottom_borders().detect();
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells, kCells);
}

TEST(OpenGridsTest, AHeaderWrappedOverTheFirstBottomBorderIsOneRow) {
  // The header's cells wrap to a second line 11 pt under the first, more
  // than a body row's 14 pt over the first rule in all; a line over them
  // that runs across the columns is a caption, no part of the header.
  const struct {
    const char* what;
    bool caption;
  } cases[] = {{"the header alone", false}, {"a caption just over it", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinePage p = bottom_borders();
    const float over = 690 + 11;
    for (const auto& [x, word] : std::vector<std::pair<float, std::string>>{{60, "Upper"}, {155, "Mean"}, {325, "Total"}})
      put_word(p, x, over, word);
    if (c.caption) put_word(p, 100, over + 12, "Rural figures by region and year");
    Grid expected = kCells;
    expected[0] = {"Upper Region Figure", "Mean Axis", "Series", "Total Households"};
    const auto tables = p.detect();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cells, expected);
  }
}

// A fully ruled grid, and a rule of hostile extent far under it with text on
// it: the rule is no edge of the grid, its text no cell.
TEST(OpenGridsTest, FarRulesOfHostileExtentJoinNoGrid) {
  for (float far : {-FLT_MAX, -1e6f})
    for (float below : {616.0f, 300.0f}) {
      SCOPED_TRACE(::testing::Message() << far << " at " << below);
      LinePage p = inner_ruled(true);
      p.vline(55, 644, 699);
      p.vline(390, 644, 699);
      p.hline(far, -far, below);
      put_word(p, 60, below + 4, "Signature");
      put_word(p, 330, below + 4, "Date");
      const auto tables = p.detect();
      ASSERT_EQ(tables.size(), 1u);
      EXPECT_EQ(tables[0].cells, kCells);
    }
}

}  // namespace
}  // namespace folioscan::tables::detect_lines

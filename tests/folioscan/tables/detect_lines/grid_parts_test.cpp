// The parts of a grid's rules: connected parts taken apart, and grids ruled
// inside only widened to their rules' ends, within bounds.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "folioscan/tables/detect_lines/connected_grids.h"
#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_lines/line_page.h"
#include "folioscan/tables/detect_lines/open_grid_edges.h"

namespace folioscan::tables::detect_lines {
namespace {

// A 3x3 grid ruled both ways from (x0, y0), 30 points a cell.
void ruled(GridRules& g, float x0, float y0) {
  for (int i = 0; i <= 3; ++i) {
    g.horizontal.push_back({y0 + 30.0f * static_cast<float>(i), x0, x0 + 90});
    g.vertical.push_back({x0 + 30.0f * static_cast<float>(i), y0, y0 + 90});
  }
}

TEST(GridPartsTest, RulesThatDoNotMeetAreTakenApart) {
  GridRules table;
  ruled(table, 100, 500);
  EXPECT_EQ(connected_grids(table).size(), 1u);
  // A figure's frame beside the table, taller than it, and a short rule
  // inside the frame that meets nothing.
  GridRules both = table;
  both.horizontal.push_back({470, 220, 330});
  both.horizontal.push_back({620, 220, 330});
  both.vertical.push_back({220, 470, 620});
  both.vertical.push_back({330, 470, 620});
  both.horizontal.push_back({480, 250, 300});
  const auto parts = connected_grids(both);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].horizontal, table.horizontal);
  EXPECT_EQ(parts[0].vertical, table.vertical);
  EXPECT_EQ(parts[1].horizontal.size(), 3u);
  EXPECT_EQ(parts[1].vertical.size(), 2u);
}

TEST(GridPartsTest, ATableBesideAFramedFigureKeepsTheFiguresWordsOut) {
  // A ruled table and a figure's frame whose top lies level with the
  // table's: read whole, the figure's label would be a column of its own.
  testing::LinePage p;
  const std::vector<float> cols{73.5f, 155.9f, 222, 286.2f, 329};
  const std::vector<std::vector<std::string>> cells{{"Households", "Region", "Median", "Persons"},
                                                    {"Males", "922.7", "302.2", "540.2"},
                                                    {"thousands", "997.8", "602.9", "845.2"},
                                                    {"Females", "305.7", "584.5", "712.1"}};
  float top = 706.8f;
  for (const auto& row : cells) {
    p.hline(cols.front(), cols.back(), top);
    for (float x : cols) p.vline(x, top - 11, top);
    for (std::size_t c = 0; c < row.size(); ++c) p.text(cols[c] + 3, top - 8, row[c], 4.5f * static_cast<float>(row[c].size()));
    top -= 11;
  }
  p.hline(cols.front(), cols.back(), top);
  p.hline(365, 528, 706.6f);
  p.hline(365, 528, 609.5f);
  p.vline(365.3f, 609.5f, 706.6f);
  p.vline(527.8f, 609.5f, 706.6f);
  p.text(420, 650, "Omega Ratio", 50);
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells, cells);
}

TEST(GridPartsTest, InnerRulesWidenToTheirEndsWithinBounds) {
  struct Case {
    const char* name;
    float h_start, h_end, v_start, v_end;
    std::vector<float> cols, rows;
    bool widened;
  };
  // Inner vertical rules at 140, 240, 320; horizontal rules at 657, 671, 685.
  const std::vector<Case> cases{
      {"outer columns and rows", 55, 390, 644, 699, {55, 140, 240, 320, 390}, {644, 657, 671, 685, 699}, true},
      {"rules end at the grid", 140, 320, 657, 685, {140, 240, 320}, {657, 671, 685}, false},
      {"hostile extent", -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, {140, 240, 320}, {657, 671, 685}, false},
      {"far beyond the bound", -900, 1400, 644, 699, {140, 240, 320}, {644, 657, 671, 685, 699}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RuleLine> h, v;
    for (float y : {657.0f, 671.0f, 685.0f}) h.push_back({y, c.h_start, c.h_end});
    for (float x : {140.0f, 240.0f, 320.0f}) v.push_back({x, c.v_start, c.v_end});
    std::vector<float> cols{140, 240, 320}, rows{657, 671, 685};
    EXPECT_EQ(widen_to_rule_ends(cols, rows, h, v), c.widened);
    EXPECT_EQ(cols, c.cols);
    EXPECT_EQ(rows, c.rows);
  }
}

}  // namespace
}  // namespace folioscan::tables::detect_lines

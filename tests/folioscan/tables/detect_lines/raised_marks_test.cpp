// Raised and lowered items in the cells of a ruled table: a note mark, a
// unit's exponent or a subscript stands in the row of its baseline, so it is
// that cell's text, not a row of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_lines/line_page.h"

namespace folioscan::tables::detect_lines {
namespace {

using testing::LinePage;
using MarkGrid = std::vector<std::vector<std::string>>;

struct Mark {
  std::size_t row, col;
  float rise;  // > 0 raised, < 0 lowered
  const char* text;
};

// A booktabs table (rules above and below the header and under the body)
// of 5 rows 14 points apart and 3 columns, with `marks` set right after
// their cells' text, and prose above and below.
LinePage marked_table(const MarkGrid& cells, const std::vector<Mark>& marks) {
  LinePage p;
  for (int l = 0; l < 8; ++l) p.text(72, 800 - 12 * static_cast<float>(l), "Running text of the page above", 200);
  for (int l = 0; l < 8; ++l) p.text(72, 560 - 12 * static_cast<float>(l), "Running text of the page below", 200);
  const float xs[] = {100, 220, 320};
  for (std::size_t r = 0; r < cells.size(); ++r)
    for (std::size_t c = 0; c < 3; ++c)
      p.text(xs[c], 690 - 14 * static_cast<float>(r), cells[r][c], 5.0f * static_cast<float>(cells[r][c].size()));
  for (const auto& m : marks) {
    const auto& base = p.items[2 * 8 + 3 * m.row + m.col];
    p.text(base.x + base.width + 0.5f, base.y + m.rise, m.text, 3);
    p.items.back().rise = m.rise;
    p.items.back().font_size = 7;
  }
  for (float y : {702.0f, 686.0f, 630.0f}) p.hline(95, 380, y);
  return p;
}

// Whether a space stands between a word and its mark is the cell text
// joiner's matter, not the row's.
MarkGrid without_space_before_scripts(MarkGrid cells) {
  for (auto& row : cells)
    for (auto& c : row)
      for (std::size_t at; (at = c.find(" <su")) != std::string::npos;) c.erase(at, 1);
  return cells;
}

TEST(RaisedMarksTest, AMarkStandsInTheRowOfItsBaseline) {
  const MarkGrid cells{{"Region", "Area", "Count"},
                       {"North", "12.5", "40"},
                       {"Abb. 0.1", "7.0", "31"},
                       {"West", "3.3", "12"},
                       {"East", "8.8", "17"}};
  struct Case {
    const char* name;
    std::vector<Mark> marks;
    MarkGrid expected;
  };
  auto with = [&](std::vector<std::pair<std::size_t, std::size_t>> at, std::vector<std::string> text) {
    MarkGrid g = cells;
    for (std::size_t i = 0; i < at.size(); ++i) g[at[i].first][at[i].second] += text[i];
    return g;
  };
  const std::vector<Case> cases{
      {"no marks", {}, cells},
      {"a raised letter after a figure reference", {{2, 0, 3.5f, "a"}}, with({{2, 0}}, {"<sup>a</sup>"})},
      {"marks in the last row and the last column", {{4, 1, 3.5f, "b"}, {1, 2, 3.5f, "c"}},
       with({{4, 1}, {1, 2}}, {"<sup>b</sup>", "<sup>c</sup>"})},
      {"a unit's exponent in the header", {{0, 1, 4.0f, "2"}}, with({{0, 1}}, {"<sup>2</sup>"})},
      {"a subscript", {{3, 0, -2.5f, "2"}}, with({{3, 0}}, {"<sub>2</sub>"})},
      {"a raised figure after a short word", {{3, 0, 3.5f, "2"}}, with({{3, 0}}, {"<sup>2</sup>"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tables = marked_table(cells, c.marks).detect();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(without_space_before_scripts(tables[0].cells), c.expected);
  }
}

// A browser sets a header cell whose neighbour holds a raised mark lower
// than the rest (the mark, drawn unraised, lifts their line): the cell on
// the lower baseline still heads its column, the first one included. The
// table's top rule stands over its caption, as a browser draws it.
TEST(RaisedMarksTest, AHeaderCellOnALowerBaselineHeadsItsColumn) {
  const MarkGrid cells{{"Region", "Area", "Kind"},
                       {"North", "12.5", "Coast"},
                       {"Urban", "7.0", "Town"},
                       {"West", "3.3", "Hills"},
                       {"East", "8.8", "Plain"}};
  for (std::size_t lower : {0u, 2u}) {
    SCOPED_TRACE(lower);
    LinePage p = marked_table(cells, {});
    auto& cell = p.items[2 * 8 + lower];
    cell.y -= 2.5f;
    p.text(cell.x + cell.width + 0.5f, cell.y + 4, "2", 3);
    p.items.back().font_size = 7;
    p.hline(95, 380, 713);
    p.text(150, 705, "Regions by area and count of sites", 175);
    const auto tables = p.detect();
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].cells.size(), cells.size());
    EXPECT_EQ(tables[0].cells[0].size(), 3u);
    for (std::size_t r = 1; r < cells.size(); ++r) EXPECT_EQ(tables[0].cells[r], cells[r]) << r;
    EXPECT_NE(tables[0].cells[0][0].find("Region"), std::string::npos) << tables[0].cells[0][0];
  }
}

}  // namespace
}  // namespace folioscan::tables::detect_lines

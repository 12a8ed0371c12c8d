// Booktabs tables whose body holds columns of text beside the stub and the
// figures: the text columns stay columns of their own, and a head rule over
// a heading and its paragraph above the table is no rule of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_lines/line_page.h"

namespace folioscan::tables::detect_lines {
namespace {

using testing::LinePage;
using TextColumnGrid = std::vector<std::vector<std::string>>;

const TextColumnGrid kTextColumnCells{{"Region", "Kind", "Count", "Share", "Note"},
                                      {"Births Deaths", "Population", "860.6", "826.3", "West"},
                                      {"Index", "Rural Deaths", "99,921", "335.8", "Site Panel"},
                                      {"Axis North", "East", "76,907", "48,660", "Series"},
                                      {"Series", "Rural", "211.9", "23,380", "Rural"}};
// Figures with their note marks run in, and no column of text.
const TextColumnGrid kMarkedFigureCells{{"Region", "Count", "Share", "Total"},
                                        {"Births", "860.6", "826.3", "12.5d"},
                                        {"Index", "99,921", "335.8c", "7.0"},
                                        {"Axis North", "76,907", "48,660", "81.1"},
                                        {"Series", "211.9", "23,380", "4.4d"}};

// Words 5 points a character at size 10; figures set flush right.
LinePage text_columns_page(bool head_rule) {
  LinePage p;
  if (head_rule) {
    p.hline(72, 420, 780);
    p.text(72, 760, "A Heading Over The Table", 120);
    for (int l = 0; l < 3; ++l)
      p.text(72, 740 - 12 * static_cast<float>(l), "words of the paragraph that runs on under the heading of it", 345);
  }
  const float lefts[] = {72, 150, 0, 0, 360};
  const float rights[] = {0, 0, 270, 330, 0};
  for (std::size_t r = 0; r < kTextColumnCells.size(); ++r)
    for (std::size_t c = 0; c < 5; ++c) {
      const auto& s = kTextColumnCells[r][c];
      const float w = 5.0f * static_cast<float>(s.size());
      p.text(lefts[c] > 0 ? lefts[c] : rights[c] - w, 690 - 14 * static_cast<float>(r), s, w);
    }
  for (float y : {702.0f, 686.0f, 630.0f}) p.hline(72, 420, y);
  for (int l = 0; l < 6; ++l)
    p.text(72, 600 - 12 * static_cast<float>(l), "words of the paragraph that runs on under the table of it", 345);
  return p;
}

TEST(TextColumnsTest, FiguresWithRunInMarksStayInTheirColumns) {
  LinePage p;
  const float rights[] = {0, 200, 260, 330};
  for (std::size_t r = 0; r < kMarkedFigureCells.size(); ++r)
    for (std::size_t c = 0; c < 4; ++c) {
      const auto& s = kMarkedFigureCells[r][c];
      const float w = 5.0f * static_cast<float>(s.size());
      p.text(c == 0 ? 72 : rights[c] - w, 690 - 14 * static_cast<float>(r), s, w);
    }
  for (float y : {702.0f, 686.0f, 630.0f}) p.hline(72, 340, y);
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells, kMarkedFigureCells);
}

TEST(TextColumnsTest, TextColumnsBesideFiguresStayColumns) {
  for (bool head_rule : {false, true}) {
    SCOPED_TRACE(head_rule ? "under a head rule, heading and paragraph" : "alone");
    const auto tables = text_columns_page(head_rule).detect();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cells, kTextColumnCells);
  }
}

}  // namespace
}  // namespace folioscan::tables::detect_lines

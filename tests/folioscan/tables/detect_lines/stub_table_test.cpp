// Statistical tables between booktabs rules: a stub of labels with dot
// leaders, figures under two header levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_lines/line_page.h"

namespace folioscan::tables::detect_lines {
namespace {

using testing::LinePage;

// Right edges of the six figure columns.
const std::vector<float> kRights{215, 260, 305, 350, 395, 440};

void figure(LinePage& p, std::size_t column, float y, const std::string& text) {
  const float w = 4.5f * static_cast<float>(text.size());
  p.text(kRights[column] - w, y, text, w);
}

// Toprule, two header levels (the upper one over two groups of three
// columns, each with its own short rule under it), midrule, body, bottomrule.
LinePage statistical_page(bool merged_run, bool caption, bool wrapped_stub = false) {
  LinePage p;
  if (caption) p.text(150, 701.4f, "Table 4: Deaths by region", 140);
  p.hline(100, 440, 700);
  p.text(235, 690, "Ratio percent", 55);
  p.text(370, 690, "Count millions", 60);
  p.hline(175, 305, 686);
  p.hline(310, 440, 686);
  p.text(100, 676, "Series", 28);
  const char* years[] = {"2010/11", "2011/12", "2012/13", "2013/14", "2014/15", "2015/16"};
  for (std::size_t c = 0; c < 6; ++c) figure(p, c, 676, years[c]);
  p.hline(100, 440, 672);
  const char* labels[] = {"Site", "Persons", "Output", "Alpha", "Total"};
  float y = 672;
  for (int r = 0; r < 5; ++r) {
    y -= 11;
    if (wrapped_stub && r == 1) {
      // The label's leader runs on to a second line in a narrow stub, and
      // the row's figures stand centred between the two lines.
      p.text(100, y, std::string(labels[r]) + " . . . . .", 60);
      p.text(100, y - 14, ". .", 8);
      for (std::size_t c = 0; c < 6; ++c) figure(p, c, y - 7, std::to_string(100 * r + 10 * static_cast<int>(c)) + ".5");
      y -= 14;
      continue;
    }
    p.text(100, y, std::string(labels[r]) + " . . . . . . . .", 70);
    for (std::size_t c = 0; c < 6; ++c) {
      const std::string v = std::to_string(100 * r + 10 * static_cast<int>(c)) + ".5";
      if (merged_run && r == 2 && c == 3) {
        // Two figures the extraction kept in one run, from the first one's
        // start to the second one's end.
        const std::string both = v + " " + std::to_string(100 * r + 50) + ".5";
        const float x = kRights[3] - 4.5f * static_cast<float>(v.size());
        p.text(x, y, both, kRights[4] - x);
        ++c;
        continue;
      }
      figure(p, c, y, v);
    }
  }
  p.hline(100, 440, y - 4);
  return p;
}

TEST(StubTableTest, StubLeadersAndTwoHeaderLevels) {
  for (bool merged : {false, true})
    for (bool caption : {false, true}) {
      SCOPED_TRACE(std::string(merged ? "merged run" : "one figure an item") + (caption ? ", caption" : ""));
      const auto p = statistical_page(merged, caption);
      const auto tables = p.detect();
      ASSERT_EQ(tables.size(), 1u);
      const auto& t = tables[0];
      ASSERT_EQ(t.cells.size(), 7u);
      ASSERT_EQ(t.cells[0].size(), 7u);
      // The upper level stands over its own group of columns.
      std::size_t ratio = 0, count = 0;
      for (std::size_t c = 0; c < 7; ++c) {
        if (t.cells[0][c] == "Ratio percent") ratio = c;
        if (t.cells[0][c] == "Count millions") count = c;
      }
      EXPECT_GE(ratio, 1u);
      EXPECT_LE(ratio, 3u);
      EXPECT_GE(count, 4u);
      EXPECT_EQ(t.cells[1][0], "Series");
      EXPECT_EQ(t.cells[1][6], "2015/16");
      // Each stub baseline is a row, its leaders gone; the body keeps its columns.
      EXPECT_EQ(t.cells[2][0], "Site");
      EXPECT_EQ(t.cells[6][0], "Total");
      EXPECT_EQ(t.cells[2][1], "0.5");
      EXPECT_EQ(t.cells[6][6], "450.5");
      EXPECT_EQ(t.cells[4][4], "230.5");
      EXPECT_EQ(t.cells[4][5], merged ? "250.5" : "240.5");
      for (const auto& row : t.cells)
        for (const auto& cell : row) EXPECT_EQ(cell.find("Deaths"), std::string::npos);
    }
}

TEST(StubTableTest, AWrappedStubLabelIsOneRow) {
  const auto tables = statistical_page(false, false, true).detect();
  ASSERT_EQ(tables.size(), 1u);
  const auto& t = tables[0];
  ASSERT_EQ(t.cells.size(), 7u);
  EXPECT_EQ(t.cells[3][0], "Persons");
  EXPECT_EQ(t.cells[3][1], "100.5");
  EXPECT_EQ(t.cells[3][6], "150.5");
  EXPECT_EQ(t.cells[4][0], "Output");
}

TEST(StubTableTest, ProseBetweenRulesIsNoStubTable) {
  LinePage p;
  p.hline(100, 440, 700);
  p.text(100, 690, "Notes", 30);
  p.hline(100, 440, 686);
  for (int r = 0; r < 5; ++r)
    p.text(100, 674.0f - 11.0f * static_cast<float>(r), "the samples were kept cold over the night", 300);
  p.hline(100, 440, 615);
  EXPECT_TRUE(p.detect().empty());
}

}  // namespace
}  // namespace folioscan::tables::detect_lines

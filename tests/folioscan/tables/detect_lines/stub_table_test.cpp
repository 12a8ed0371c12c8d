// Statistical tables between booktabs rules: a stub of labels with dot
// leaders, figures under two header levels.
#include <gtest/gtest.h>

#include <optional>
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

TEST(StubTableTest, ANoteMarkSetFlushRightWithItsFigureKeepsTheColumn) {
  // Figures set flush right in their column, some with a raised note mark
  // after them ("754.6" and "c"): the figure ends short of the column's right
  // edge by the mark's width, yet stays in the column, its mark with it.
  LinePage p;
  auto mark = [&p](float x, float y, const char* m) {
    p.text(x, y + 4, m, 4.6f);
    p.items.back().rise = 4;
    p.items.back().font_size = 7;
  };
  p.hline(100, 300, 700);
  p.text(100, 688, "Label", 25);
  p.text(195, 688, "Scale", 25);
  p.text(255, 688, "Persons", 35);
  p.hline(100, 300, 684);
  const char* labels[] = {"Fig. 4.5", "Tab. 5.5", "Sigma Scale", "Group Mean"};
  for (int r = 0; r < 4; ++r) {
    const float y = 672.0f - 12.0f * static_cast<float>(r);
    p.text(100, y, labels[r], r == 1 ? 36.0f : 50.0f);
    if (r == 1) mark(136.1f, y, "c");
    const bool marked = r % 2 == 1;
    p.text(marked ? 190.4f : 195, y, std::to_string(100 + r) + ".5", 25);
    if (marked) mark(215.5f, y, "c");
    p.text(265, y, std::to_string(200 + r) + ".5", 25);
  }
  p.hline(100, 300, 620);
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 1u);
  const auto& t = tables[0];
  ASSERT_EQ(t.cells.size(), 5u);
  ASSERT_EQ(t.cells[0].size(), 3u);
  EXPECT_EQ(t.cells[0][1], "Scale");
  EXPECT_EQ(t.cells[1][1], "100.5");
  EXPECT_EQ(t.cells[2][0], "Tab. 5.5<sup>c</sup>");
  EXPECT_EQ(t.cells[2][1], "101.5<sup>c</sup>");
  EXPECT_EQ(t.cells[4][1], "103.5<sup>c</sup>");
  EXPECT_EQ(t.cells[4][2], "203.5");
}

TEST(StubTableTest, TextACellPaddingRightOfTheFiguresIsAColumnOfItsOwn) {
  // A word processor's table: labels, three columns of figures flush right,
  // and text set a cell padding (2.7 points at 10, no space glyph) right of
  // the third, each cell a string of its own: the figures' edges do not
  // bound that column, a figure's raised note mark set flush right or not.
  const std::vector<std::string> labels{"Austria", "Belgium", "Czechia", "Estonia"};
  const std::vector<std::vector<std::string>> figures{
      {"8.9", "83,879", "2.1"}, {"11.5", "30,528", "12.8"}, {"10.7", "78,871", "4.4"}, {"1.3", "45,339", "0.9"}};
  const std::vector<std::string> capitals{"Vienna", "Brussels", "Prague", "Tallinn"};
  const float rights[] = {200, 250, 300};
  auto width = [](const std::string& s) { return 4.5f * static_cast<float>(s.size()); };
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "a note mark" : "figures only");
    LinePage p;
    p.hline(100, 360, 700);
    const std::vector<std::string> header{"Country", "Persons", "Area", "Share", "Capital"};
    p.text(100, 688, header[0], width(header[0]));
    for (std::size_t f = 0; f < 3; ++f)
      p.text(rights[f] - width(header[f + 1]), 688, header[f + 1], width(header[f + 1]));
    p.text(302.7f, 688, header[4], width(header[4]));
    p.hline(100, 360, 684);
    for (std::size_t r = 0; r < 4; ++r) {
      const float y = 672.0f - 12.0f * static_cast<float>(r);
      p.text(100, y, labels[r], width(labels[r]));
      for (std::size_t f = 0; f < 3; ++f) {
        const float mark = marked && r == 1 && f == 2 ? 3.0f : 0.0f;
        p.text(rights[f] - mark - width(figures[r][f]), y, figures[r][f], width(figures[r][f]));
        if (mark == 0) continue;
        p.text(rights[f] - mark, y + 3, "a", mark);
        p.items.back().rise = 3;
        p.items.back().font_size = 6;
      }
      p.text(302.7f, y, capitals[r], width(capitals[r]));
    }
    p.hline(100, 360, 620);
    const auto tables = p.detect();
    ASSERT_EQ(tables.size(), 1u);
    const auto& t = tables[0];
    ASSERT_EQ(t.cells.size(), 5u);
    EXPECT_EQ(t.cells[0], header);
    for (std::size_t r = 0; r < 4; ++r) {
      std::vector<std::string> row{labels[r]};
      row.insert(row.end(), figures[r].begin(), figures[r].end());
      if (marked && r == 1) row.back() += "<sup>a</sup>";
      row.push_back(capitals[r]);
      EXPECT_EQ(t.cells[r + 1], row) << "row " << r;
    }
  }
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

// Rows under a header rule at 686: a label whose leader runs on to a second
// line with its figures centred between, then (when `year_row`) a group's
// label over a row led by a year a full line pitch below it; a last row.
LinePage wrapped_rows_page(bool year_row) {
  LinePage p;
  p.text(100, 670, "Site . . . . . .", 60);
  for (std::size_t c = 0; c < 3; ++c) figure(p, c, 670, "1" + std::to_string(c) + ".5");
  p.text(100, 655, "Persons . . .", 60);
  for (std::size_t c = 0; c < 3; ++c) figure(p, c, 648, "2" + std::to_string(c) + ".5");
  p.text(100, 641, ". .", 8);
  if (year_row) {
    p.text(100, 628, "North", 25);
    figure(p, 0, 617, "2019");
    figure(p, 1, 617, "31.5");
  }
  p.text(100, 605, "Total . . . . .", 60);
  for (std::size_t c = 0; c < 3; ++c) figure(p, c, 605, "9" + std::to_string(c) + ".5");
  return p;
}

TEST(StubTableTest, WrappedStubLinesJoinTheirRowOnlyWhenClose) {
  const RuleGroup stack{{700, 100, 440}, {686, 100, 440}, {600, 100, 440}};
  const auto p = wrapped_rows_page(true);
  const auto lines = group_items_into_rows(p.items, stack, 1);
  ASSERT_EQ(lines.size(), 7u);
  // Within a line pitch the figures and the dots are the label's row; the
  // year's row, a pitch under its group's label, stays a row of its own
  // unless no bound is asked (the stub table's own test, whose body rows
  // each start with a label).
  const auto bounded = join_wrapped_stub_rows(lines, stack[1].position, 0.9f);
  ASSERT_EQ(bounded.size(), 5u);
  EXPECT_EQ(bounded[1].entries.size(), 5u);
  EXPECT_EQ(bounded[3].entries.size(), 2u);
  EXPECT_EQ(join_wrapped_stub_rows(lines, stack[1].position, std::nullopt).size(), 4u);
  // Above the header rule nothing joins.
  EXPECT_EQ(join_wrapped_stub_rows(lines, 600, 0.9f).size(), 7u);
}

TEST(StubTableTest, RefinedSegmentGridKeepsWrappedStubsAndWordPiecesTogether) {
  // A header over columns 1-2 that the extraction cut where an underline
  // starts and ends ("C", "ount millio", "ns", touching), placed by the
  // whole phrase's centre; the wrapped stub label one row with its figures.
  LinePage p = wrapped_rows_page(false);
  p.text(150, 690, "C", 6);
  p.text(156, 690, "ount millio", 44);
  p.text(200, 690, "ns", 9);
  const RuleGroup stack{{700, 100, 440}, {686, 100, 440}, {600, 100, 440}};
  common::DetectedTable physical;
  physical.columns = {100, 175, 218, 262, 306};
  physical.cells = {{"", "", "", ""}, {"", "", "", ""}};
  const auto refined = refine_segment_grid_rows(p.items, stack, 1, physical);
  ASSERT_TRUE(refined.has_value());
  ASSERT_EQ(refined->cells.size(), 4u);
  EXPECT_EQ(refined->cells[0], (std::vector<std::string>{"", "Count millions", "", ""}));
  EXPECT_EQ(refined->cells[2][0], "Persons . . . . .");
  EXPECT_EQ(refined->cells[2][3], "22.5");
}

TEST(StubTableTest, AWrappedHeaderIsOneRow) {
  // Labels too long for their columns wrap over two lines; the one-line
  // labels stand centred between them, half a pitch from each. A header of
  // two levels a full pitch apart keeps its levels.
  for (const bool wrapped : {true, false}) {
    SCOPED_TRACE(wrapped ? "wrapped labels" : "two levels");
    LinePage p;
    p.hline(100, 305, 700);
    const float first = 690, second = first - (wrapped ? 12.0f : 14.0f);
    p.text(100, first, "Population", 45);
    p.text(100, second, "Births", 27);
    figure(p, 0, wrapped ? first - 6 : second, "Site");
    figure(p, 1, first, "Prices");
    figure(p, 1, second, "Income");
    figure(p, 2, first, "Urban");
    figure(p, 2, second, "Omega");
    const float rule = second - 6;
    p.hline(100, 305, rule);
    const char* labels[] = {"North", "South", "East", "West"};
    for (int r = 0; r < 4; ++r) {
      const float y = rule - 11.0f * static_cast<float>(r + 1);
      p.text(100, y, labels[r], 25);
      for (std::size_t c = 0; c < 3; ++c) figure(p, c, y, std::to_string(10 * r + static_cast<int>(c)) + ".5");
    }
    p.hline(100, 305, rule - 50);
    const auto tables = p.detect();
    ASSERT_EQ(tables.size(), 1u);
    const auto& t = tables[0];
    if (wrapped) {
      ASSERT_EQ(t.cells.size(), 5u);
      EXPECT_EQ(t.cells[0], (std::vector<std::string>{"Population Births", "Site", "Prices Income", "Urban Omega"}));
    } else {
      EXPECT_EQ(t.cells.size(), 6u);
    }
    EXPECT_EQ(t.cells.back()[0], "West");
  }
}

}  // namespace
}  // namespace folioscan::tables::detect_lines

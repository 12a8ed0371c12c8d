// Tables ruled between their rows only: the lines between two rules are one
// row, however many lines its cells wrap to; the notes under the last rule
// stay text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_lines/line_page.h"

namespace folioscan::tables::detect_lines {
namespace {

using testing::LinePage;

// Column starts of the three columns, and the pitch of lines in a cell.
constexpr float kColumns[] = {60, 160, 330};
constexpr float kLinePitch = 11;

void put(LinePage& p, float x, float y, const std::string& s) { p.text(x, y, s, 4.5f * static_cast<float>(s.size())); }

// A header band and body rows of `lines[r][c]` (each cell a list of its
// lines), a rule over the header (unless its shading is the top) and under
// every row; a note under the table.
LinePage report_table(const std::vector<std::vector<std::vector<std::string>>>& rows, bool note,
                      const float* columns = kColumns, bool top_rule = true) {
  LinePage p;
  float y = 700;
  if (top_rule) p.hline(55, 520, y);
  for (const auto& row : rows) {
    std::size_t height = 0;
    for (std::size_t c = 0; c < row.size(); ++c) {
      for (std::size_t l = 0; l < row[c].size(); ++l) put(p, columns[c], y - 10 - kLinePitch * static_cast<float>(l), row[c][l]);
      height = std::max(height, row[c].size());
    }
    y -= 4 + kLinePitch * static_cast<float>(height);
    p.hline(55, 520, y);
  }
  if (note) put(p, 60, y - 14, "Note: figures of the second survey");
  return p;
}

// A header and three rows, two of them of cells wrapped to two lines.
std::vector<std::vector<std::vector<std::string>>> report_rows() {
  return {
      {{"Item"}, {"Description"}, {"Remarks"}},
      {{"Scale Site", "Population"}, {"Index millions Females", "Output Legend"}, {"Table Region"}},
      {{"Omega"}, {"Deaths Figure Mean", "Output Mean"}, {"Cohort Area Panel", "Households"}},
      {{"Sector"}, {"Share"}, {"Region Alpha"}},
  };
}

TEST(RowBandsTest, LinesBetweenTwoRulesAreOneRow) {
  const auto rows = report_rows();
  for (bool note : {false, true}) {
    SCOPED_TRACE(note ? "note under the table" : "no note");
    const auto tables = report_table(rows, note).detect();
    ASSERT_EQ(tables.size(), 1u);
    const auto& t = tables[0];
    ASSERT_EQ(t.cells.size(), 4u);
    EXPECT_EQ(t.cells[0], (std::vector<std::string>{"Item", "Description", "Remarks"}));
    EXPECT_EQ(t.cells[1],
              (std::vector<std::string>{"Scale Site Population", "Index millions Females Output Legend", "Table Region"}));
    EXPECT_EQ(t.cells[2],
              (std::vector<std::string>{"Omega", "Deaths Figure Mean Output Mean", "Cohort Area Panel Households"}));
    EXPECT_EQ(t.cells[3], (std::vector<std::string>{"Sector", "Share", "Region Alpha"}));
  }
}

TEST(RowBandsTest, CellPaddingNarrowerThanAWordGapPartsColumns) {
  // A word processor's cells, 4 pt apart at 10 pt: the white runs through
  // every row with ink on both sides of it.
  const float padded[] = {60, 109, 203};
  const std::vector<std::vector<std::vector<std::string>>> rows{
      {{"Item"}, {"Description"}, {"Remarks"}},
      {{"Scale Site", "Population"}, {"Index millions Fema", "Output Legend"}, {"Table Region"}},
      {{"Omega"}, {"Deaths Figure Mean", "Output Mean"}, {"Cohort Area", "Households"}},
      {{"Sector"}, {"Share of the total s"}, {"Region Alpha"}},
  };
  const auto tables = report_table(rows, true, padded).detect();
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].cells.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<std::string> joined;
    for (const auto& lines : rows[r]) {
      std::string cell;
      for (const auto& line : lines) cell += (cell.empty() ? "" : " ") + line;
      joined.push_back(cell);
    }
    EXPECT_EQ(tables[0].cells[r], joined) << "row " << r;
  }
}

TEST(RowBandsTest, TrailingSpaceGlyphsAreWhiteBetweenPaddedCells) {
  // Writer ends each wrapped line of a cell with its space glyph, inside the
  // string's width: the next column starts 1.5 pt after the first column's
  // widest string but 4 pt after its ink.
  const float padded[] = {60, 111, 205};
  const std::vector<std::vector<std::vector<std::string>>> rows{
      {{"Item"}, {"Description"}, {"Remarks"}},
      {{"Scale Site ", "Population"}, {"Index millions Fema ", "Output Legend"}, {"Table Region"}},
      {{"Omega Area ", "Sigma"}, {"Deaths Figure Mean ", "Output Mean"}, {"Cohort Area ", "Households"}},
      {{"Sector"}, {"Share of the total s"}, {"Region Alpha"}},
  };
  const auto tables = report_table(rows, true, padded).detect();
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].cells.size(), rows.size());
  EXPECT_EQ(tables[0].cells[1],
            (std::vector<std::string>{"Scale Site Population", "Index millions Fema Output Legend", "Table Region"}));
  EXPECT_EQ(tables[0].cells[2],
            (std::vector<std::string>{"Omega Area Sigma", "Deaths Figure Mean Output Mean", "Cohort Area Households"}));
}

TEST(RowBandsTest, NarrowWhiteInOneRowOnlyIsAWordSpace) {
  // "New" and "York" 4 pt apart, every other row's first cell ends before
  // the gap: the white runs down the table, but ink lies right of it in one
  // row only.
  LinePage p;
  float y = 700;
  p.hline(55, 520, y);
  const std::vector<std::pair<std::string, std::string>> rows{
      {"City", "Remarks"}, {"Ulm", "Danube"}, {"", "Hudson"}, {"Ulm", "Danube"}, {"Ulm", "Danube"}};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    y -= 14;
    if (r == 2) {
      put(p, 60, y + 4, "New");
      put(p, 77.5f, y + 4, "York");
    } else {
      put(p, 60, y + 4, rows[r].first);
    }
    put(p, 160, y + 4, rows[r].second);
    p.hline(55, 520, y);
  }
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 1u);
  const auto& t = tables[0];
  ASSERT_EQ(t.cells.size(), rows.size());
  ASSERT_EQ(t.cells[2].size(), 2u);
  EXPECT_EQ(t.cells[2][0].substr(0, 3), "New");
  EXPECT_NE(t.cells[2][0].find("York"), std::string::npos);
  EXPECT_EQ(t.cells[2][1], "Hudson");
}

TEST(RowBandsTest, CaptionOverTheTopRuleIsNoHeader) {
  // A caption between the text and the table's top rule: the header lies
  // under the rule, the caption and the paragraph's last line over it stay
  // text, though they stand over two columns.
  const auto rows = report_rows();
  for (const char* caption : {"Table 1: Region Median Sector", "Table 12. Region Median Sector"}) {
    SCOPED_TRACE(caption);
    LinePage p = report_table(rows, false);
    put(p, 60, 719, "method central into.");
    put(p, 160, 706, caption);
    const auto tables = p.detect();
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].cells.size(), rows.size());
    EXPECT_EQ(tables[0].cells[0], (std::vector<std::string>{"Item", "Description", "Remarks"}));
  }
}

TEST(RowBandsTest, HeaderBandWithNoRuleOverItEndsUnderTheTextAbove) {
  // The header's shading is the table's top: its line is the first row, and
  // the text over it (a paragraph's last line, a caption centred over the
  // table, a caption with its label), a little more than a line pitch
  // above, stays text.
  const auto rows = report_rows();
  const struct {
    const char* text;
    float x;
  } above[] = {{"method central into.", 60}, {"Exports North Population Gamma", 220}, {"Table 3: Region Median", 160}};
  for (const auto& a : above) {
    SCOPED_TRACE(a.text);
    LinePage p = report_table(rows, true, kColumns, false);
    put(p, a.x, 690 + 15, a.text);
    const auto tables = p.detect();
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].cells.size(), rows.size());
    EXPECT_EQ(tables[0].cells[0], (std::vector<std::string>{"Item", "Description", "Remarks"}));
  }
}

TEST(RowBandsTest, JustifiedLinesLastWordIsNoColumn) {
  // A justified cell line sets its last word flush with the cell's right
  // side, far from the word before it: ink past that white in one row only
  // is the cell's, not a column's, and a grid of one row a line that takes
  // the word for a column's start does not win the rules' rows.
  LinePage p;
  float y = 700;
  p.hline(55, 520, y);
  const std::vector<std::vector<std::string>> first{{"Ratio"}, {"Households", "Count"}, {"Urban"}, {"Output"}};
  const std::vector<std::string> second{"Gamma", "Area Region", "Median Gamma", "Count Cohort"};
  const std::vector<std::string> figures{"Total", "150.4", "327.5", "902.7"};
  for (std::size_t r = 0; r < first.size(); ++r) {
    for (std::size_t l = 0; l < first[r].size(); ++l) put(p, 60, y - 10 - kLinePitch * static_cast<float>(l), first[r][l]);
    if (r == 1) put(p, 128, y - 10, "Legend");
    put(p, 160, y - 10, second[r]);
    put(p, 400, y - 10, figures[r]);
    y -= 4 + kLinePitch * static_cast<float>(first[r].size());
    p.hline(55, 520, y);
  }
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 1u);
  const auto& t = tables[0];
  ASSERT_EQ(t.cells.size(), first.size());
  ASSERT_EQ(t.cells[1].size(), 3u);
  EXPECT_EQ(t.cells[1], (std::vector<std::string>{"Households Legend Count", "Area Region", "150.4"}));
}

TEST(RowBandsTest, RulesBoundingRowsOutweighAGridOfTextLines) {
  // pdfLaTeX's table of justified p columns with \hline after every row: a
  // first cell justified to "millions ... Population", a second cell's line
  // set word by word. A grid of one row a line, its columns at those words,
  // holds the same items in more cells; the rules' rows are the reading.
  struct Piece {
    float x, y, width;
    const char* text;
  };
  const Piece pieces[] = {
      {139.5f, 647.1f, 60.1f, "Sector Females"}, {251.1f, 647.1f, 61.0f, "Exports Figure"},
      {442.6f, 647.1f, 29.9f, "Median"},         {139.5f, 635.8f, 22.5f, "Share"},
      {251.1f, 635.8f, 120.9f, "percent West East Population"}, {451.5f, 635.8f, 20.9f, "150.4"},
      {139.5f, 624.5f, 31.2f, "millions"},       {195.2f, 624.5f, 43.9f, "Population"},
      {251.1f, 624.5f, 179.4f, "Wages Income Mean South Rate Rural Out-"}, {451.6f, 624.5f, 21.0f, "327.5"},
      {139.5f, 613.6f, 24.6f, "Sigma"},          {251.1f, 613.6f, 99.0f, "put Urban Delta Legend"},
      {139.5f, 602.3f, 31.9f, "Exports"},        {251.1f, 602.3f, 161.5f, "Group Series Panel North Scale Persons"},
      {451.4f, 602.3f, 21.0f, "902.7"},          {139.5f, 591.0f, 66.7f, "Series thousands"},
      {251.1f, 591.0f, 24.8f, "Count"},          {281.8f, 591.0f, 26.0f, "Figure"},
      {313.7f, 591.0f, 24.8f, "Count"},          {344.3f, 591.0f, 25.6f, "Wages"},
      {375.9f, 591.0f, 29.9f, "Median"},         {411.7f, 591.0f, 18.8f, "Beta"},
      {451.6f, 591.0f, 21.0f, "723.3"},          {251.1f, 580.1f, 87.4f, "North Group Imports"},
  };
  LinePage p;
  for (const auto& piece : pieces) {
    p.text(piece.x, piece.y, piece.text, piece.width);
    p.items.back().font_size = p.items.back().height = 8.97f;
  }
  for (float y : {654.9f, 643.6f, 632.3f, 610.1f, 598.8f, 576.6f}) p.hline(133.5f, 478.5f, y);
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 1u);
  const auto& t = tables[0];
  ASSERT_EQ(t.cells.size(), 5u);
  ASSERT_EQ(t.cells[0].size(), 3u);
  EXPECT_EQ(t.cells[0], (std::vector<std::string>{"Sector Females", "Exports Figure", "Median"}));
  EXPECT_EQ(t.cells[2][0], "millions Population Sigma");
  EXPECT_EQ(t.cells[4][2], "723.3");
}

TEST(RowBandsTest, RuledParagraphsAreNoTable) {
  // Rules between paragraphs of one column: no white runs down the bands.
  LinePage p;
  float y = 700;
  p.hline(55, 520, y);
  for (int band = 0; band < 4; ++band) {
    for (int l = 0; l < 3; ++l) put(p, 60, y - 10 - kLinePitch * static_cast<float>(l),
                                     "Several words of running text fill the whole line of this column here and now");
    y -= 4 + 3 * kLinePitch;
    p.hline(55, 520, y);
  }
  EXPECT_TRUE(p.detect().empty());
}

}  // namespace
}  // namespace folioscan::tables::detect_lines

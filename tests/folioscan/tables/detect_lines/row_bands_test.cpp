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
// lines), a rule over the header and under every row; a note under the table.
LinePage report_table(const std::vector<std::vector<std::vector<std::string>>>& rows, bool note,
                      const float* columns = kColumns) {
  LinePage p;
  float y = 700;
  p.hline(55, 520, y);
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

TEST(RowBandsTest, LinesBetweenTwoRulesAreOneRow) {
  const std::vector<std::vector<std::vector<std::string>>> rows{
      {{"Item"}, {"Description"}, {"Remarks"}},
      {{"Scale Site", "Population"}, {"Index millions Females", "Output Legend"}, {"Table Region"}},
      {{"Omega"}, {"Deaths Figure Mean", "Output Mean"}, {"Cohort Area Panel", "Households"}},
      {{"Sector"}, {"Share"}, {"Region Alpha"}},
  };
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

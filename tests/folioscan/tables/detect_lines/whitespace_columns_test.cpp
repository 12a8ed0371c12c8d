// Booktabs tables whose columns come from the white between their cells:
// text columns, figures set flush right under wider headers, a unit whose
// closing parenthesis the extraction leaves as an item of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_lines/line_page.h"
#include "folioscan/tables/detect_lines/whitespace_columns.h"

namespace folioscan::tables::detect_lines {
namespace {

using testing::LinePage;
using Grid = std::vector<std::vector<std::string>>;

// Text at its left edge, or flush right at `right`.
void left(LinePage& p, float x, float y, const std::string& s) { p.text(x, y, s, 4.5f * static_cast<float>(s.size())); }
void flush_right(LinePage& p, float right, float y, const std::string& s) {
  const float w = 4.5f * static_cast<float>(s.size());
  p.text(right - w, y, s, w);
}

// A header between rules from 95 to `rule_end` at 700 and 686: a label,
// two headings flush right at 230 and 300, the fourth placed as body_rows
// places its column.
void booktabs_header(LinePage& p, const std::vector<std::string>& names, float fourth, bool fourth_right, float rule_end) {
  p.hline(95, rule_end, 700);
  left(p, 100, 690, names[0]);
  flush_right(p, 230, 690, names[1]);
  flush_right(p, 300, 690, names[2]);
  if (fourth_right) flush_right(p, fourth, 690, names[3]);
  else left(p, fourth, 690, names[3]);
  p.hline(95, rule_end, 686);
}

// Body rows from y 674 down, 12 apart: a label, two columns flush right at
// 230 and 300, the fourth at `fourth` (its left edge, or its right when
// `fourth_right`); the bottom rule under them ends at `rule_end`.
void body_rows(LinePage& p, const Grid& body, float fourth, bool fourth_right, float rule_end) {
  float y = 686;
  for (const auto& row : body) {
    y -= 12;
    left(p, 100, y, row[0]);
    flush_right(p, 230, y, row[1]);
    flush_right(p, 300, y, row[2]);
    if (fourth_right) flush_right(p, fourth, y, row[3]);
    else left(p, fourth, y, row[3]);
  }
  p.hline(95, rule_end, y - 4);
}

// `lrrl`: Country, Population, Area (km², its ")" apart), Capital, between
// three rules; `text_third` puts words in the third column too.
LinePage country_table(const Grid& body) {
  LinePage p;
  p.hline(95, 420, 700);
  left(p, 100, 690, "Country");
  flush_right(p, 230, 690, "Population");
  p.text(250, 690, "Area (km²", 46);
  p.text(296.5f, 690, ")", 3.5f);
  left(p, 320, 690, "Capital");
  p.hline(95, 420, 686);
  body_rows(p, body, 320, false, 420);
  return p;
}

const Grid kBody{{"Austria", "8.9", "83,879", "Vienna"},
                 {"Belgium", "11.5", "30,528", "Brussels"},
                 {"Czechia", "10.7", "78,871", "Prague"},
                 {"Denmark", "5.8", "42,933", "Copenhagen"},
                 {"Estonia", "1.3", "45,339", "Tallinn"}};

TEST(WhitespaceColumnsTest, BooktabsColumnsComeFromTheWhiteBetweenCells) {
  Grid words_in_third = kBody;
  words_in_third[1][2] = "n/a";
  words_in_third[3][2] = "none";
  for (const Grid* body : std::vector<const Grid*>{&kBody, &words_in_third}) {
    const auto tables = country_table(*body).detect();
    ASSERT_EQ(tables.size(), 1u);
    const auto& t = tables[0];
    ASSERT_EQ(t.cells.size(), 6u);
    EXPECT_EQ(t.cells[0], (std::vector<std::string>{"Country", "Population", "Area (km²)", "Capital"}));
    for (std::size_t r = 0; r < body->size(); ++r) EXPECT_EQ(t.cells[r + 1], (*body)[r]) << "row " << r;
  }
}

TEST(WhitespaceColumnsTest, TextAWordSpaceRightOfFlushRightFiguresIsAColumnOfItsOwn) {
  // A word processor's booktabs table: the fourth column's text starts 2.7
  // points (a word space at 10 points, no space glyph) right of the third
  // column's widest cell, which ends at 300, its header likewise.
  const struct {
    const char* name;
    std::size_t rows;
    bool third_flush_right;  // else its cells start at 259.5
    float second_end;        // where row 1's third cell then ends (0: its text's width)
    bool wrapped;            // row 2's capital runs on to a second line
    std::size_t columns;
  } cases[] = {
      {"figures flush right", 5, true, 0, false, 4},
      // A wrapped cell's second line has no ink left of the white.
      {"a wrapped cell", 5, true, 0, true, 4},
      // Two rows are too few to tell a column's edge from words lined up.
      {"two rows", 2, true, 0, false, 3},
      // The widest cell set left is all that comes close: the other rows
      // show the column's white plainly.
      {"cells set left", 5, false, 0, false, 4},
      // Two rows come close but end their ink 3 points apart: the lines of
      // one cell's text, no column's edge.
      {"cells set left that end apart", 5, false, 297, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Grid body(kBody.begin(), kBody.begin() + static_cast<std::ptrdiff_t>(c.rows));
    // The widest cell set left fills its column.
    if (!c.third_flush_right) body[0][2] = "83,879 km";
    LinePage p;
    booktabs_header(p, {"Country", "Population", "Area", "Capital"}, 302.7f, false, 420);
    float y = 686;
    for (std::size_t r = 0; r < body.size(); ++r) {
      y -= 12;
      left(p, 100, y, body[r][0]);
      flush_right(p, 230, y, body[r][1]);
      constexpr float kThird = 259.5f;
      if (c.third_flush_right) flush_right(p, 300, y, body[r][2]);
      else if (r == 1 && c.second_end > 0) p.text(kThird, y, body[r][2], c.second_end - kThird);
      else left(p, kThird, y, body[r][2]);
      left(p, 302.7f, y, body[r][3]);
      if (c.wrapped && r == 2) {
        y -= 10;
        left(p, 302.7f, y, "Praha");
        body[r][3] += " Praha";
      }
    }
    p.hline(95, 420, y - 4);
    const auto tables = p.detect();
    ASSERT_EQ(tables.size(), 1u);
    const auto& t = tables[0];
    ASSERT_EQ(t.cells.size(), c.rows + 1);
    ASSERT_EQ(t.cells[0].size(), c.columns);
    if (c.columns < 4) continue;
    EXPECT_EQ(t.cells[0], (std::vector<std::string>{"Country", "Population", "Area", "Capital"}));
    for (std::size_t r = 0; r < c.rows; ++r) EXPECT_EQ(t.cells[r + 1], body[r]) << "row " << r;
  }
}

TEST(WhitespaceColumnsTest, EdgesAndPhrases) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> body;  // x, width of the body items, one row each
    std::vector<float> edges;
  };
  const std::vector<Case> cases{
      {"two columns 40 apart", {{100, 30}, {170, 20}, {100, 25}, {172, 18}}, {90, 150, 200}},
      {"a word space is no column gap", {{100, 30}, {133, 20}}, {}},
      {"one column", {{100, 30}, {100, 60}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<common::TextItem> items(c.body.size() + 1);
    std::vector<TextRow> rows{{700, {}}};
    for (std::size_t i = 0; i < c.body.size(); ++i) {
      items[i].x = c.body[i].first;
      items[i].width = c.body[i].second;
      items[i].font_size = 10;
      rows.push_back({690.0f - 12.0f * static_cast<float>(i), {{i, &items[i]}}});
    }
    EXPECT_EQ(whitespace_column_edges(rows, 1, 90, 200), c.edges);
  }
  // A header phrase stands where its middle lies, though its first word's
  // middle lies over the column before.
  common::TextItem a, b;
  a.x = 140, a.width = 20, a.font_size = 10;
  b.x = 162, b.width = 30, b.font_size = 10;
  const TextRow header{700, {{0, &a}, {1, &b}}};
  EXPECT_EQ(columns_of_entries(header, {90, 150, 200}, true), (std::vector<std::size_t>{1, 1}));
  EXPECT_EQ(columns_of_entries(header, {90, 150, 200}, false), (std::vector<std::size_t>{0, 1}));
}

TEST(WhitespaceColumnsTest, AColumnOfWordsBesideTheLabelsIsAColumnOfItsOwn) {
  // `lrrr`: labels, words set flush right, two columns of figures.
  const Grid body{{"Area Area", "Imports", "9,036", "33,323"},
                  {"Scale Scale", "North", "27,108", "106.0"},
                  {"Median", "Cohort", "703.8", "57,526"},
                  {"Births Rural", "Persons Sector", "631.5", "944.4"}};
  LinePage p;
  booktabs_header(p, {"Region", "Source", "Count", "Total"}, 380, true, 400);
  body_rows(p, body, 380, true, 400);
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 1u);
  const auto& cells = tables[0].cells;
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0], (std::vector<std::string>{"Region", "Source", "Count", "Total"}));
  for (std::size_t r = 0; r < body.size(); ++r) EXPECT_EQ(cells[r + 1], body[r]) << "row " << r;
}

// A browser's table: the top rule over the caption, a rule drawn a piece a
// cell between caption and header, the header's rule, the body, the bottom
// rule. `below_first` is the distance from the third body row's line to
// the next line, which holds only a label.
LinePage browser_country_table(const std::string& caption, float caption_x, float below_first) {
  LinePage p;
  p.hline(95, 420, 712);
  left(p, caption_x, 702, caption);
  for (const auto& [x0, x1] : std::vector<std::pair<float, float>>{{95, 180}, {180, 240}, {240, 310}, {310, 420}})
    p.hline(x0, x1, 699);
  left(p, 100, 690, "Country");
  flush_right(p, 230, 690, "Population");
  left(p, 250, 690, "Area");
  left(p, 320, 690, "Capital");
  p.hline(95, 420, 686);
  const Grid body{{"Austria", "8.9", "83,879", "Vienna"},
                  {"Belgium", "11.5", "30,528", "Brussels"},
                  {"Czech", "10.7", "78,871", "Prague"},
                  {"Denmark", "5.8", "42,933", "Copenhagen"}};
  float y = 686;
  for (std::size_t r = 0; r < body.size(); ++r) {
    y -= 14;
    left(p, 100, y, body[r][0]);
    flush_right(p, 230, y, body[r][1]);
    flush_right(p, 300, y, body[r][2]);
    left(p, 320, y, body[r][3]);
    if (r == 2) {
      y -= below_first;
      left(p, 100, y, "Republic");
    }
  }
  p.hline(95, 420, y - 4);
  return p;
}

TEST(WhitespaceColumnsTest, ACaptionInsideTheTopRuleStaysTextAndAWrappedLabelStaysInItsRow) {
  struct Case {
    const char* name;
    std::string caption;
    float caption_x;
    float below_first;
    bool caption_out;   // the caption is no row of the table
    bool label_joined;  // "Republic" is the third row's
  };
  const std::vector<Case> cases{
      {"centred caption, wrapped label", "Land area by country", 213, 10, true, true},
      {"caption over the columns, label a row apart", "Table 2: Land area and population by country", 150, 14, true,
       false},
      {"a header's first line in one column", "Region", 100, 10, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tables = browser_country_table(c.caption, c.caption_x, c.below_first).detect();
    ASSERT_EQ(tables.size(), 1u);
    const auto& cells = tables[0].cells;
    bool caption_in = false;
    for (const auto& row : cells)
      for (const auto& cell : row) caption_in |= cell.find(c.caption) != std::string::npos;
    EXPECT_EQ(caption_in, !c.caption_out);
    if (!c.caption_out) continue;
    ASSERT_EQ(cells.size(), c.label_joined ? 5u : 6u);
    EXPECT_EQ(cells[0], (std::vector<std::string>{"Country", "Population", "Area", "Capital"}));
    EXPECT_EQ(cells[3][0], c.label_joined ? "Czech Republic" : "Czech");
    EXPECT_EQ(cells[3][3], "Prague");
    EXPECT_EQ(cells.back()[0], "Denmark");
  }
}

TEST(WhitespaceColumnsTest, TextCellsWrappedBesideFiguresStayInTheirRow) {
  // A browser wraps the label and the last column's words of one row onto a
  // second line, closer under the first than the rows stand apart; a line
  // of words a full row apart is a row of its own.
  for (const float drop : {10.0f, 12.0f}) {
    SCOPED_TRACE(drop);
    LinePage p;
    p.hline(95, 420, 700);
    left(p, 100, 690, "Country");
    flush_right(p, 230, 690, "Population");
    flush_right(p, 300, 690, "Area");
    left(p, 320, 690, "Capital");
    p.hline(95, 420, 686);
    float y = 674;
    auto row = [&](const char* a, const char* b, const char* c, const char* d) {
      left(p, 100, y, a);
      flush_right(p, 230, y, b);
      flush_right(p, 300, y, c);
      left(p, 320, y, d);
    };
    row("Austria", "8.9", "83,879", "Vienna");
    y -= 12;
    row("Czech", "10.7", "78,871", "Prague Old");
    y -= drop;
    left(p, 100, y, "Republic");
    left(p, 320, y, "Town");
    y -= 12;
    row("Denmark", "5.8", "42,933", "Copenhagen");
    y -= 12;
    row("Estonia", "1.3", "45,339", "Tallinn");
    p.hline(95, 420, y - 4);
    const auto tables = p.detect();
    ASSERT_EQ(tables.size(), 1u);
    const auto& cells = tables[0].cells;
    const bool joined = drop < 12;
    ASSERT_EQ(cells.size(), joined ? 5u : 6u);
    EXPECT_EQ(cells[2][0], joined ? "Czech Republic" : "Czech");
    EXPECT_EQ(cells[2][3], joined ? "Prague Old Town" : "Prague Old");
    EXPECT_EQ(cells.back()[0], "Estonia");
  }
}

}  // namespace
}  // namespace folioscan::tables::detect_lines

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
  float y = 686;
  for (const auto& row : body) {
    y -= 12;
    left(p, 100, y, row[0]);
    flush_right(p, 230, y, row[1]);
    flush_right(p, 300, y, row[2]);
    left(p, 320, y, row[3]);
  }
  p.hline(95, 420, y - 4);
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

}  // namespace
}  // namespace folioscan::tables::detect_lines

// Rules that are not part of a table's grid: a running head's rule, a
// footnote rule, a frame around a theorem; and booktabs stacks whose caption
// sits right above the top rule or that stand one under the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_lines/line_page.h"

namespace folioscan::tables::detect_lines {
namespace {

using testing::LinePage;

// Lines of paragraph prose across the text block, one item a line.
void prose(LinePage& p, float top, int lines, const std::string& word) {
  for (int i = 0; i < lines; ++i) {
    std::string line;
    while (line.size() < 90) line += word + " ";
    p.text(72, top - 12.0f * static_cast<float>(i), line, 468);
  }
}

// A |l|r|r| table with a rule under every row, its top rule at `top`.
void small_ruled_table(LinePage& p, float top) {
  const std::vector<float> xs{220, 300, 350, 400};
  const int rows = 4;
  for (int r = 0; r <= rows; ++r) p.hline(xs.front(), xs.back(), top - 14.0f * static_cast<float>(r));
  for (float x : xs) p.vline(x, top - 14.0f * rows, top);
  for (int r = 0; r < rows; ++r) {
    const float y = top - 14.0f * static_cast<float>(r) - 10;
    p.text(224, y, r == 0 ? "Region" : "Label" + std::to_string(r), 40);
    p.text(320, y, r == 0 ? "Ratio" : std::to_string(10 + r) + ".5", 25);
    p.text(372, y, r == 0 ? "Count" : std::to_string(200 + r), 25);
  }
}

bool cell_holds(const common::DetectedTable& t, const std::string& word) {
  for (const auto& row : t.cells)
    for (const auto& c : row)
      if (c.find(word) != std::string::npos) return true;
  return false;
}

struct FarRuleCase {
  const char* name;
  bool head_rule, footnote_rule, theorem_frame;
};

class FarRulesTest : public ::testing::TestWithParam<FarRuleCase> {};

TEST_P(FarRulesTest, TableKeepsOnlyItsOwnRows) {
  const auto& c = GetParam();
  LinePage p;
  if (c.head_rule) {
    p.text(72, 768, "Running head words", 90);
    p.hline(72, 540, 764);
  }
  prose(p, 740, 8, "paragraph");
  small_ruled_table(p, 620);
  prose(p, 540, 6, "closing");
  if (c.theorem_frame) {
    p.hline(66, 546, 462);
    p.hline(66, 546, 400);
    p.vline(66, 400, 462);
    p.vline(546, 400, 462);
    prose(p, 450, 4, "theorem");
  }
  if (c.footnote_rule) {
    p.hline(72, 216, 110);
    p.text(72, 98, "1 A footnote of a few words.", 150);
  }
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 1u) << c.name;
  const auto& t = tables[0];
  ASSERT_EQ(t.cells.size(), 4u) << c.name;
  ASSERT_EQ(t.cells[0].size(), 3u) << c.name;
  EXPECT_EQ(t.cells[0][0], "Region");
  EXPECT_EQ(t.cells[3][2], "203");
  for (const char* word : {"paragraph", "closing", "theorem", "footnote", "Running"})
    EXPECT_FALSE(cell_holds(t, word)) << c.name << ": " << word;
}

INSTANTIATE_TEST_SUITE_P(Pages, FarRulesTest,
                         ::testing::Values(FarRuleCase{"head rule", true, false, false},
                                           FarRuleCase{"footnote rule", false, true, false},
                                           FarRuleCase{"theorem frame", false, false, true},
                                           FarRuleCase{"all three", true, true, true}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (auto& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

TEST(FarRulesTest, ALineJustAboveABoxedTableIsNoHeader) {
  // The last line of a paragraph a few points over the frame's top rule,
  // its words above the columns: the box holds the whole table.
  LinePage p;
  p.text(222, 631, "northern", 40);
  p.text(305, 631, "first but", 40);
  p.text(378, 631, "narrow", 20);
  small_ruled_table(p, 620);
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells.size(), 4u);
  EXPECT_EQ(tables[0].cells[0][0], "Region");
  EXPECT_FALSE(cell_holds(tables[0], "northern"));
  EXPECT_FALSE(cell_holds(tables[0], "first"));
}

TEST(FarRulesTest, TwoRuledTablesWithProseBetweenStayApart) {
  LinePage p;
  small_ruled_table(p, 700);
  prose(p, 620, 6, "between");
  small_ruled_table(p, 520);
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 2u);
  for (const auto& t : tables) {
    EXPECT_EQ(t.cells.size(), 4u);
    EXPECT_FALSE(cell_holds(t, "between"));
  }
}

TEST(FarRulesTest, ATableRuledAboveInTheSamePitchKeepsItsRules) {
  // A wider ruled table straight above, its rules in the same pitch and just
  // outside this one's reach: neither takes the other's rows.
  LinePage p;
  const std::vector<float> wide{260, 330, 400, 470, 540};
  const float wide_top = 726;
  for (int r = 0; r <= 5; ++r) p.hline(wide.front(), wide.back(), wide_top - 14.0f * static_cast<float>(r));
  for (float x : wide) p.vline(x, wide_top - 70, wide_top);
  for (int r = 0; r < 5; ++r) {
    const float y = wide_top - 14.0f * static_cast<float>(r) - 10;
    p.text(264, y, r == 0 ? "Sector" : "Wide" + std::to_string(r), 40);
    for (int c = 1; c < 4; ++c) p.text(wide[c] + 20, y, std::to_string(100 * c + r), 20);
  }
  small_ruled_table(p, 636);
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 2u);
  for (const auto& t : tables) {
    const bool wide_table = cell_holds(t, "Sector");
    EXPECT_EQ(t.cells.size(), wide_table ? 5u : 4u);
    EXPECT_EQ(t.cells[0].size(), wide_table ? 4u : 3u);
    EXPECT_NE(cell_holds(t, "Region"), wide_table);
  }
}

TEST(FarRulesTest, RuledLabelsOverRisingNumbersAreNoContentsList) {
  // Headerless |l|r| rows of titles and rising numbers read as contents
  // entries by their cells alone; the rules make them a table, unless the
  // cells show leaders.
  for (bool leaders : {false, true}) {
    LinePage p;
    const char* labels[] = {"Annual survey of farms", "Household panel data", "Labour force study",
                            "Census of trades", "Regional accounts", "Price index notes"};
    const char* numbers[] = {"3", "8", "15", "22", "30", "41"};
    const float top = 700;
    for (int r = 0; r <= 6; ++r) p.hline(100, 400, top - 14.0f * static_cast<float>(r));
    for (float x : {100.0f, 330.0f, 400.0f}) p.vline(x, top - 84, top);
    for (int r = 0; r < 6; ++r) {
      const float y = top - 14.0f * static_cast<float>(r) - 10;
      p.text(104, y, std::string(labels[r]) + (leaders ? " . . . . . . ." : ""), 200);
      p.text(380, y, numbers[r], 10);
    }
    const auto tables = p.detect();
    ASSERT_EQ(tables.size(), 1u) << leaders;
    EXPECT_EQ(tables[0].cells.size(), 6u) << leaders;
    EXPECT_EQ(tables[0].is_contents_table, leaders);
  }
}

// A booktabs table: top, middle and bottom rule, header over the middle rule.
// With `joints`, each rule is drawn one piece per cell, as a browser draws
// each cell's border, the pieces meeting at those x.
void booktabs(LinePage& p, float top, int body_rows, const std::string& tag, const std::vector<float>& joints = {}) {
  const float left = 150, right = 450;
  const auto rule = [&](float y) {
    float from = left;
    for (float x : joints) {
      p.hline(from, x, y);
      from = x;
    }
    p.hline(from, right, y);
  };
  rule(top);
  p.text(154, top - 10, "Item", 20);
  p.text(300, top - 10, "Share", 25);
  p.text(400, top - 10, "Total", 25);
  rule(top - 14);
  float y = top - 14;
  for (int r = 0; r < body_rows; ++r) {
    y -= 12;
    p.text(154, y, tag + std::to_string(r), 30);
    p.text(305, y, std::to_string(r) + ".25", 20);
    p.text(405, y, std::to_string(100 + r), 20);
  }
  rule(y - 4);
}

TEST(BooktabsStacksTest, CaptionJustAboveTheTopRuleIsNoRow) {
  // The caption's baseline sits 1.4 pt over the top rule.
  LinePage p;
  p.text(170, 701.4f, "Table 1: Mean deaths share", 150);
  booktabs(p, 700, 5, "row");
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 1u);
  const auto& t = tables[0];
  ASSERT_EQ(t.cells.size(), 6u);
  ASSERT_EQ(t.cells[0].size(), 3u);
  EXPECT_EQ(t.cells[0][0], "Item");
  EXPECT_EQ(t.cells[0][2], "Total");
  EXPECT_EQ(t.cells[5][0], "row4");
  EXPECT_FALSE(cell_holds(t, "Mean"));
}

TEST(BooktabsStacksTest, StackedTablesOfOneWidthAreTwoTables) {
  // Cases: captions between them, and none (only the space between).
  for (bool captions : {false, true}) {
    LinePage p;
    booktabs(p, 700, 4, "first");
    if (captions) p.text(170, 620, "Table 2: Ratio west", 120);
    booktabs(p, 605, 5, "second");
    const auto tables = p.detect();
    ASSERT_EQ(tables.size(), 2u) << captions;
    EXPECT_EQ(tables[0].cells.size(), 5u) << captions;
    EXPECT_EQ(tables[1].cells.size(), 6u) << captions;
    EXPECT_EQ(tables[0].cells[4][0], "first3");
    EXPECT_EQ(tables[1].cells[0][0], "Item");
    EXPECT_EQ(tables[1].cells[5][0], "second4");
    for (const auto& t : tables) EXPECT_FALSE(cell_holds(t, "Ratio west"));
  }
}

TEST(BooktabsStacksTest, StackedTablesPartAtTheirCaptionOrTheirCells) {
  // A caption between them written word by word (as pdfTeX writes it), and
  // rules drawn in cells that meet at other x in each table, the first
  // table's body long enough to set its bottom rule far below its middle one.
  const struct {
    const char* what;
    bool words, pieces;
    int first_rows;
  } cases[] = {
      {"caption word by word", true, false, 7},
      {"rules in other cells, no caption", false, true, 7},
      {"rules in other cells, a long first body", false, true, 14},
      {"both", true, true, 14},
  };
  for (const auto& c : cases) {
    LinePage p;
    const std::vector<float> first_cells = c.pieces ? std::vector<float>{290, 390} : std::vector<float>{};
    const std::vector<float> second_cells = c.pieces ? std::vector<float>{270, 380} : std::vector<float>{};
    booktabs(p, 700, c.first_rows, "first", first_cells);
    const float gap_top = 700 - 14 - 12.0f * static_cast<float>(c.first_rows) - 4;
    if (c.words) {
      float x = 170;
      for (const char* w : {"Table", "2:", "Ratio", "west"}) {
        p.text(x, gap_top - 14, w, 20);
        x += 25;
      }
    }
    booktabs(p, gap_top - (c.words ? 20.0f : 12.0f), 3, "second", second_cells);
    const auto tables = p.detect();
    ASSERT_EQ(tables.size(), 2u) << c.what;
    EXPECT_EQ(tables[0].cells.size(), static_cast<std::size_t>(c.first_rows) + 1) << c.what;
    EXPECT_EQ(tables[1].cells.size(), 4u) << c.what;
    EXPECT_EQ(tables[1].cells[0][0], "Item") << c.what;
    EXPECT_EQ(tables[1].cells[3][0], "second2") << c.what;
    for (const auto& t : tables) EXPECT_FALSE(cell_holds(t, "Ratio")) << c.what;
  }
}

// A grid with column rules whose body is ruled only above and below: each
// line of a label and its figures is a row; lines of prose stay one cell.
LinePage body_ruled_at_its_ends(bool figures) {
  LinePage p;
  const std::vector<float> xs{100, 250, 330, 410};
  for (float y : {700.0f, 686.0f, 610.0f}) p.hline(xs.front(), xs.back(), y);
  for (float x : xs) p.vline(x, 610, 700);
  p.text(104, 690, "Country", 40);
  p.text(260, 690, "Men", 20);
  p.text(340, 690, "Women", 30);
  const char* labels[] = {"Bulgaria", "Cyprus", "Estonia", "Latvia", "Malta", "Poland"};
  for (int r = 0; r < 6; ++r) {
    const float y = 675.0f - 11.0f * static_cast<float>(r);
    p.text(104, y, figures ? labels[r] : "the figures were", 60);
    p.text(260, y, figures ? std::to_string(r) + ".5" : "collected over", figures ? 15.0f : 60.0f);
    p.text(340, y, figures ? std::to_string(10 + r) + ".2" : "many years", figures ? 20.0f : 50.0f);
  }
  return p;
}

TEST(FarRulesTest, BodyRuledOnlyAtItsEndsGivesOneRowALine) {
  const auto tables = body_ruled_at_its_ends(true).detect();
  ASSERT_EQ(tables.size(), 1u);
  const auto& t = tables[0];
  ASSERT_EQ(t.cells.size(), 7u);
  ASSERT_EQ(t.rows.size(), 7u);
  EXPECT_EQ(t.cells[0][0], "Country");
  EXPECT_EQ(t.cells[1][0], "Bulgaria");
  EXPECT_EQ(t.cells[1][2], "10.2");
  EXPECT_EQ(t.cells[6][0], "Poland");
  EXPECT_EQ(t.cells[6][1], "5.5");
  // Prose lines between the same rules are not cut into rows.
  for (const auto& table : body_ruled_at_its_ends(false).detect()) EXPECT_LE(table.cells.size(), 2u);
}

TEST(LargeRuledTableTest, FiveThousandRowsStayOneTable) {
  // A register on one tall page: three ruled columns, 5,000 rows.
  constexpr int kRows = 5000;
  constexpr float kRow = 12;
  LinePage p;
  const float top = 60000;
  for (int r = 0; r <= kRows; ++r) p.hline(50, 350, top - kRow * static_cast<float>(r));
  for (float x : {50.0f, 150.0f, 250.0f, 350.0f}) p.vline(x, top - kRow * kRows, top);
  for (int r = 0; r < kRows; ++r) {
    const float y = top - kRow * static_cast<float>(r) - 9;
    p.text(55, y, "entry" + std::to_string(r), 40);
    p.text(160, y, std::to_string(1000 + r), 25);
    p.text(260, y, std::to_string(r % 7) + ".5", 15);
  }
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].cells.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(tables[0].cells[0][0], "entry0");
  EXPECT_EQ(tables[0].cells[kRows - 1][1], std::to_string(1000 + kRows - 1));
  EXPECT_EQ(tables[0].item_indices.size(), p.items.size());
}

}  // namespace
}  // namespace folioscan::tables::detect_lines

// One region to one borderless table, and whole pages of built items through
// the detector: caption rows, figure runs split into pieces, rejections.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <tuple>

#include "folioscan/extractor/test_items.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"
#include "folioscan/tables/detect_heuristic/leader_pieces.h"
#include "folioscan/tables/log_capture.h"
#include "folioscan/tables/tables_log.h"

namespace folioscan::tables::detect_heuristic {
namespace {

using folioscan::testing::test_item;
using tables::testing::LogCapture;

std::vector<IndexedItem> indexed_items(const std::vector<common::TextItem>& items) {
  std::vector<IndexedItem> out;
  for (std::size_t i = 0; i < items.size(); ++i) out.emplace_back(i, &items[i]);
  return out;
}

const ClaimedTest kNone = [](std::size_t) { return false; };

// A label column at 72 and three figure columns, rows 12 apart from y 700.
std::vector<common::TextItem> figure_rows(std::size_t rows, float top = 700, float size = 10) {
  const char* labels[] = {"North", "South", "East", "West", "Central", "Islands", "Coast", "Hills"};
  std::vector<common::TextItem> items;
  for (std::size_t r = 0; r < rows; ++r) {
    const float y = top - 12.0f * static_cast<float>(r);
    items.push_back(test_item(labels[r % 8], 72, y, 30, size));
    for (int c = 0; c < 3; ++c)
      items.push_back(test_item(std::to_string(1000 + 37 * r + 101 * static_cast<std::size_t>(c)),
                                200 + 80.0f * static_cast<float>(c), y, 20, size));
  }
  return items;
}

// Every cell text is made of the texts of the items listed, and every listed
// item shows in a cell: nothing printed twice, nothing lost.
void expect_cells_match_indices(const common::DetectedTable& t, const std::vector<common::TextItem>& items) {
  std::multiset<std::string> from_cells, from_items;
  for (const auto& row : t.cells)
    for (const auto& c : row) {
      std::size_t at = 0;
      while (at < c.size()) {
        auto sp = c.find(' ', at);
        if (sp == std::string::npos) sp = c.size();
        if (sp > at) from_cells.insert(c.substr(at, sp - at));
        at = sp + 1;
      }
    }
  for (std::size_t i : t.item_indices) from_items.insert(items[i].text);
  EXPECT_EQ(from_cells, from_items);
}

TEST(RegionTableTest, CaptionRowLeavesExactlyItsItems) {
  // A caption 12 above the first body row: a window of 15 around the
  // caption's row would also strip the first body row's items.
  auto items = figure_rows(6, 700);
  items.push_back(test_item("Caption", 72, 712, 60));
  const auto t = detect_table_in_region(indexed_items(items), false, kNone);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 6u);
  EXPECT_EQ(t->cells[0][0], "North");
  EXPECT_EQ(t->item_indices.size(), 24u);
  EXPECT_EQ(std::count(t->item_indices.begin(), t->item_indices.end(), items.size() - 1), 0);
  expect_cells_match_indices(*t, items);
}

TEST(RegionTableTest, ClaimedItemsArePlacedButDoNotShapeTheGrid) {
  auto items = figure_rows(6);
  const ClaimedTest first_two = [](std::size_t i) { return i < 2; };
  const auto t = detect_table_in_region(indexed_items(items), false, first_two);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells[0][0], "North");
  EXPECT_NE(std::find(t->item_indices.begin(), t->item_indices.end(), 0u), t->item_indices.end());
  const ClaimedTest all = [](std::size_t) { return true; };
  EXPECT_FALSE(detect_table_in_region(indexed_items(items), false, all));
}

TEST(RegionTableTest, TinyAllNumericFragments) {
  // Two rows of one- and two-digit numbers in three columns.
  std::vector<common::TextItem> items;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      items.push_back(test_item(std::to_string(3 * r + c + 1), 100 + 100.0f * static_cast<float>(c),
                                500 - 12.0f * static_cast<float>(r), 10));
  const std::vector<common::TextItem> two(items.begin(), items.begin() + 6);
  EXPECT_FALSE(detect_table_in_region(indexed_items(two), false, kNone));
  EXPECT_TRUE(detect_table_in_region(indexed_items(items), false, kNone));
}

TEST(RegionTableTest, LeaderPiecesOfOneAndTwoDots) {
  struct Case {
    const char* name;
    std::vector<common::TextItem> items;
    std::vector<bool> leader;
  };
  const Case cases[] = {
      {"pieces of a broken leader",
       {test_item("Scope", 100, 700, 30), test_item(".", 137, 700, 3), test_item("....", 145, 700, 26),
        test_item("..", 176, 700, 10), test_item("2", 300, 700, 5)},
       {false, true, true, true, false}},
      {"cells of not-available signs side by side",
       {test_item(". ..", 100, 700, 10), test_item("..", 115, 700, 6), test_item(".", 125, 700, 3)},
       {true, false, false}},
      {"a lone full stop between figures",
       {test_item("12", 100, 700, 10), test_item(".", 160, 700, 3), test_item("7", 220, 700, 5)},
       {false, false, false}},
      {"dots far apart, or on other lines",
       {test_item(".", 100, 700, 3), test_item(".", 160, 700, 3), test_item("..", 100, 688, 10)},
       {false, false, false}},
      {"a run of three dots alone", {test_item(". . .", 100, 700, 12)}, {true}},
      {"a leader shown dot by dot",
       {test_item("Effort", 70, 700, 23), test_item(".", 102, 700, 2.6f), test_item(".", 109.2f, 700, 2.6f),
        test_item(".", 116.4f, 700, 2.6f), test_item(".", 123.6f, 700, 2.6f), test_item("2", 300, 700, 5)},
       {false, true, true, true, true, false}},
      {"single dots a column apart",
       {test_item(".", 100, 700, 3), test_item(".", 118, 700, 3), test_item(".", 136, 700, 3)},
       {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(leader_items(indexed_items(c.items)), c.leader);
  }
}

TEST(RegionTableTest, ShortContentsLeadersMakeNoColumnsOfDots) {
  // A short contents page as pdflatex sets it: each leader is broken into
  // pieces of one, two and four dots at the same x on every line.
  const char* titles[] = {"Scope of work", "Terms used", "Data sources"};
  const char* numbers[] = {"1.1", "1.2", "2.1"};
  std::vector<common::TextItem> items;
  for (int r = 0; r < 3; ++r) {
    const float y = 700 - 12.0f * static_cast<float>(r);
    items.push_back(test_item(numbers[r], 148, y, 13));
    items.push_back(test_item(titles[r], 172, y, 55));
    items.push_back(test_item(".", 237, y, 3));
    items.push_back(test_item("....", 245, y, 26));
    for (int p = 0; p < 3; ++p) items.push_back(test_item("..", 276 + 15.5f * static_cast<float>(p), y, 10.5f));
    items.push_back(test_item(r < 2 ? "2" : "3", 472, y, 5));
  }
  const auto t = detect_table_in_region(indexed_items(items), false, kNone);
  if (!t) return;
  for (const auto& row : t->cells)
    for (const auto& cell : row) EXPECT_NE(cell.find_first_not_of(". "), std::string::npos) << "cell \"" << cell << "\"";
}

TEST(RegionTableTest, ShortContentsReadInPiecesIsAContentsList) {
  // Three subsection lines of a contents page, each title led by dots shown
  // one by one to a page number that never goes back: too few lines for the
  // contents reading, and no table of fragments either.
  const char* titles[] = {"Scope of work", "Terms used", "Data sources"};
  for (const char* pages : {"223", "232"}) {
    std::vector<common::TextItem> items;
    for (int r = 0; r < 3; ++r) {
      const float y = 700 - 12.0f * static_cast<float>(r);
      items.push_back(test_item(titles[r], 86, y, 55));
      for (int d = 0; d < 30; ++d) items.push_back(test_item(".", 150 + 7.2f * static_cast<float>(d), y, 2.6f));
      items.push_back(test_item(std::string(1, pages[r]), 472, y, 5));
    }
    const auto t = detect_table_in_region(indexed_items(items), false, kNone);
    SCOPED_TRACE(pages);
    ASSERT_TRUE(t);
    for (const auto& row : t->cells)
      for (const auto& cell : row) EXPECT_NE(cell.find_first_not_of(". "), std::string::npos) << "cell \"" << cell << "\"";
    // Page numbers that go back are no contents list's.
    EXPECT_EQ(t->is_contents_table, std::string(pages) == "223");
    EXPECT_EQ(t->cells[0], (std::vector<std::string>{"Scope of work", "2"}));
  }
}

TEST(RegionTableTest, ParagraphLinesUnderTheTableStayOut) {
  // Two lines of running text under the table, each split at a wide space
  // into two items: the first of each reaches over two figure columns.
  auto items = figure_rows(6, 700);
  const std::size_t body = items.size();
  items.push_back(test_item("the figures were counted by each office and sent", 72, 620, 250));
  items.push_back(test_item("at the end of the year", 330, 620, 100));
  items.push_back(test_item("so the numbers of one year compare with the next", 72, 608, 250));
  items.push_back(test_item("and small differences", 330, 608, 100));
  const auto t = detect_table_in_region(indexed_items(items), false, kNone);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells.size(), 6u);
  EXPECT_EQ(t->rows.size(), 6u);
  EXPECT_EQ(t->columns.size(), 4u);
  for (std::size_t i : t->item_indices) EXPECT_LT(i, body) << items[i].text;
  expect_cells_match_indices(*t, items);
  // A closing row of figures is a table row, however wide its label.
  auto total = figure_rows(6, 700);
  total.push_back(test_item("Total of all the regions", 72, 628, 300));
  total.push_back(test_item("9999", 200, 628, 20));
  total.push_back(test_item("8888", 280, 628, 20));
  const auto kept = detect_table_in_region(indexed_items(total), false, kNone);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->cells.size(), 7u);
}

TEST(RegionTableTest, ABodyLineAndItsWrappedRestAreNoTable) {
  // A justified list item parted at its stretched spaces, and the rest of
  // its sentence on the next line: one row of cells is no table.
  const float xs[] = {72, 130, 200, 260, 330, 390};
  const char* words[] = {"Monthly", "often observed", "at 0.8%", "threshold", "on, most", "grain"};
  std::vector<common::TextItem> line;
  for (int i = 0; i < 6; ++i) line.push_back(test_item(words[i], xs[i], 500, 40));
  auto wrapped = line;
  wrapped.push_back(test_item("rapid energy.", 72, 488, 60));
  EXPECT_FALSE(detect_table_in_region(indexed_items(wrapped), true, kNone));
  // Two rows of cells are a table.
  auto two_rows = line;
  for (int i = 0; i < 6; ++i) two_rows.push_back(test_item(std::to_string(10 + i), xs[i], 488, 20));
  EXPECT_TRUE(detect_table_in_region(indexed_items(two_rows), true, kNone));
}

TEST(RegionTableTest, ScriptsStayInTheCellOfTheirBase) {
  // A wide label whose footnote mark starts nearer the next column.
  auto items = figure_rows(6, 700);
  items[4].text = "Southern Regions";
  items[4].width = 100;
  auto mark = test_item("a", 172.3f, 691, 4, 7);
  mark.rise = 3;
  items.push_back(mark);
  const auto t = detect_table_in_region(indexed_items(items), false, kNone);
  ASSERT_TRUE(t);
  ASSERT_GE(t->cells.size(), 2u);
  EXPECT_EQ(t->cells[1][0], "Southern Regions<sup>a</sup>");
  EXPECT_EQ(t->cells[1][1], std::to_string(1000 + 37));
}

TEST(RegionTableTest, MoreThanTwoHundredRowsAreNoTable) {
  EXPECT_TRUE(detect_table_in_region(indexed_items(figure_rows(200)), false, kNone));
  EXPECT_FALSE(detect_table_in_region(indexed_items(figure_rows(201)), false, kNone));
}

TEST(HeuristicTablesTest, FiguresOfASplitRunAllReachTheTable) {
  // Body-size rows whose figures came as one wide run each; one row's run is
  // wider, so its last piece lands beyond every column.
  std::vector<common::TextItem> items;
  for (int r = 0; r < 6; ++r) {
    const float y = 600 - 14.0f * static_cast<float>(r);
    items.push_back(test_item("Item" + std::to_string(r), 72, y, 40));
    const bool wide = r == 3;
    items.push_back(test_item(wide ? "11 12 13 14" : "1 2 3 4", 150, y, wide ? 560.0f : 400.0f));
  }
  const auto tables = detect_heuristic_tables(items, 10, false, 640);
  ASSERT_EQ(tables.size(), 1u);
  const auto& t = tables[0];
  std::string row3;
  for (const auto& c : t.cells[3])
    if (!c.empty()) row3 += (row3.empty() ? "" : " ") + c;
  EXPECT_EQ(row3, "Item3 11 12 13 14");
  // Each input item once, ascending.
  std::vector<std::size_t> want(items.size());
  for (std::size_t i = 0; i < want.size(); ++i) want[i] = i;
  EXPECT_EQ(t.item_indices, want);
}

TEST(HeuristicTablesTest, TooFewItemsAndSkippedBodyPass) {
  auto items = figure_rows(6);
  const std::vector<common::TextItem> five(items.begin(), items.begin() + 5);
  EXPECT_TRUE(detect_heuristic_tables(five, 10, false, 400).empty());
  EXPECT_EQ(detect_heuristic_tables(items, 10, false, 400).size(), 1u);
  EXPECT_TRUE(detect_heuristic_tables(items, 10, true, 400).empty());
  // The same rows in small print: the small-font pass finds them.
  auto small = figure_rows(6, 700, 8);
  EXPECT_EQ(detect_heuristic_tables(small, 10, true, 400).size(), 1u);
}

TEST(HeuristicTablesTest, DebugMessages) {
  auto& logger = tables::log::detect_heuristic();
  auto items = figure_rows(6);
  {
    LogCapture log(logger);
    const std::vector<common::TextItem> five(items.begin(), items.begin() + 5);
    EXPECT_TRUE(detect_heuristic_tables(five, 10, false, 400).empty());
    EXPECT_EQ(log.size(), 0u);
  }
  {
    LogCapture log(logger);
    ASSERT_EQ(detect_heuristic_tables(items, 10, false, 400).size(), 1u);
    EXPECT_EQ(log.count("body-font pass: 24 candidates (base=10.0, range=8.5..10.5)"), 1u);
    EXPECT_EQ(log.count("find_table_regions_strict: 6 row groups, 6 qualifying (2+ X-clusters)"), 1u);
    EXPECT_EQ(log.count("body-font: 1 strict regions found"), 1u);
    EXPECT_EQ(log.count("  region y=635..705: 24 items of 24 candidates"), 1u);
    EXPECT_EQ(log.count("table detected: 6 rows x 4 cols, 24 items"), 1u);
    EXPECT_EQ(log.count("  heuristic table: 6x4, 24 item indices"), 1u);
  }
  {
    LogCapture log(logger);
    EXPECT_TRUE(detect_heuristic_tables(items, 10, true, 400).empty());
    EXPECT_EQ(log.count("body-font"), 0u);
  }
  {
    LogCapture log(logger);
    std::vector<common::TextItem> digits;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c)
        digits.push_back(test_item(std::to_string(3 * r + c + 1), 100 + 100.0f * static_cast<float>(c),
                                   500 - 12.0f * static_cast<float>(r), 10));
    EXPECT_FALSE(detect_table_in_region(indexed_items(digits), false, kNone));
    EXPECT_EQ(log.count("  validation 0 fail: tiny all-numeric fragment (6 cells)"), 1u);
  }
}

TEST(HeuristicTablesTest, HostileCoordinatesGiveValidTables) {
  // A table beside items at NaN, infinite and huge positions and sizes, some
  // struck through, some turned: whatever is found lists each item once, in
  // range, ascending.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  auto items = figure_rows(8);
  const float odd[] = {nan, inf, -inf, 3e38f, -3e38f, 0.0f, -0.0f, 1e-30f};
  for (std::size_t i = 0; i < 64; ++i) {
    auto it = test_item(std::to_string(i), odd[i % 8], odd[(i / 8) % 8], odd[(i + 3) % 8], odd[(i + 5) % 8]);
    it.strikethrough = i % 5 == 0;
    it.rotation = i % 7 == 0 ? 90.0f : 0.0f;
    it.rise = i % 6 == 0 ? odd[i % 8] : 0.0f;
    items.push_back(it);
  }
  for (float base : {10.0f, nan, 0.0f}) {
    for (const auto& t : detect_heuristic_tables(items, base, false, 400)) {
      for (std::size_t k = 0; k < t.item_indices.size(); ++k) {
        ASSERT_LT(t.item_indices[k], items.size());
        if (k > 0) {
          ASSERT_LT(t.item_indices[k - 1], t.item_indices[k]);
        }
      }
    }
  }
  EXPECT_EQ(detect_heuristic_tables(items, 10, false, 400).size(), 1u);
}

// A footnote at a narrow column's foot, justified over three lines as a
// word processor sets it: a hanging mark, words one item each with a space
// item in each stretched gap, and the last line whole in one item.
std::vector<common::TextItem> justified_note(bool with_mark) {
  std::vector<common::TextItem> items;
  if (with_mark) items.push_back(test_item("3", 56.8f, 78.6f, 4.4f, 8));
  const std::tuple<const char*, float, float, float> words[] = {
      {"gathered", 73.8f, 31.9f, 78.6f}, {" ", 127.1f, 2.2f, 78.6f},   {"correspondents", 150.7f, 57.4f, 78.6f},
      {"appendix", 73.8f, 41.3f, 69.4f}, {" ", 124.0f, 2.2f, 69.4f},   {"copies", 135.2f, 22.6f, 69.4f},
      {" ", 166.7f, 2.3f, 69.4f},        {"archive", 177.8f, 30.2f, 69.4f}, {"ledger kept loose in folders", 73.8f, 122.7f, 60.2f}};
  for (const auto& [text, x, w, y] : words) items.push_back(test_item(text, x, y, w, 8));
  return items;
}

TEST(RegionTableTest, JustifiedNoteLinesAreNoTable) {
  for (bool mark : {true, false})
    EXPECT_FALSE(detect_table_in_region(indexed_items(justified_note(mark)), false, kNone)) << "mark " << mark;
}

// Places items by hand: one (text, x, width) list per row, each entry in its
// column (an empty text leaves the cell empty).
struct PlacedRow {
  std::vector<std::tuple<std::string, float, float>> cells;
};

TEST(JustifiedParagraphTest, CrossingWordsOfFlushLinesOnly) {
  struct Case {
    const char* name;
    std::vector<PlacedRow> rows;
    bool justified;
  };
  // A stretched line whose last word ends at the measure's right edge, 208.
  const PlacedRow second = {{{"supplement", 56.8f, 41.3f}, {"reprint", 135.2f, 22.6f}, {"courtesy", 177.8f, 30.2f}}};
  const PlacedRow last_line = {{{"manuscript noted facsimile", 56.8f, 110.0f}, {"", 0, 0}, {"", 0, 0}}};
  auto first = [](const char* a, const char* b, float b_width) {
    return PlacedRow{{{a, 56.8f, 48.9f}, {b, 150.7f, b_width}, {"", 0, 0}}};
  };
  const std::vector<Case> cases = {
      // Words of two flush lines: "courtesy" starts left of where
      // "correspondence", in the column before it, ends.
      {"note lines", {first("4 compiled", "correspondence", 57.4f), second}, true},
      // The paragraph's last line, short and with plain spaces, goes along.
      {"with its last line", {first("compiled", "correspondence", 57.4f), second, last_line}, true},
      // A table of words: flush rows, but each column keeps its gutter.
      {"word table",
       {{{{"North", 72, 30}, {"granite", 150, 34}, {"quarry", 220, 30}}},
        {{{"Western", 72, 40}, {"slate", 150, 24}, {"mine", 230, 20}}},
        {{{"Coast", 72, 28}, {"sandstone", 150, 44}, {"pit", 235, 15}}}},
       false},
      // Two words in a stretched line's cell: a phrase, as a table's label.
      {"phrase cell", {first("compiled", "long correspondence", 57.4f), second}, false},
      // A first line short of the measure is no stretched line.
      {"ragged", {first("compiled", "correspondence", 30.0f), second}, false},
      // A figure is no word.
      {"figures", {first("compiled", "1,234.5", 57.4f), second}, false},
      // A short line before the last one: no paragraph set to a measure.
      {"short line inside", {second, last_line, second}, false},
  };
  for (const auto& c : cases) {
    std::vector<common::TextItem> store;
    for (const auto& row : c.rows)
      for (const auto& [text, x, w] : row.cells) store.push_back(test_item(text, x, 0, w, 8));
    ItemGrid grid;
    CellGrid texts;
    std::size_t k = 0;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      auto& cells = grid.emplace_back();
      auto& row_texts = texts.emplace_back();
      for (const auto& cell : c.rows[r].cells) {
        auto& placed = cells.emplace_back();
        store[k].y = 80.0f - 9.2f * static_cast<float>(r);
        if (!std::get<0>(cell).empty()) placed.emplace_back(k, &store[k]);
        row_texts.push_back(std::get<0>(cell));
        ++k;
      }
    }
    EXPECT_EQ(is_justified_paragraph(grid, texts), c.justified) << c.name;
  }
}

}  // namespace
}  // namespace folioscan::tables::detect_heuristic

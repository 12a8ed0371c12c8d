// The table cascade with detectors of the test's choosing, and the joining
// of tables continued over table-only pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "driver_items.h"
#include "folioscan/markdown/table_cascade.h"

namespace folioscan::markdown {
namespace {

using testing::text_at;

// Renders a table as its first cell, so the recorded blocks tell which
// table each is.
TableDetectorSet fake_detectors(std::size_t* heuristic_calls = nullptr) {
  TableDetectorSet d;
  d.hint = [](const auto&, const auto&) { return std::optional<common::DetectedTable>{}; };
  d.column = [](const auto&, std::uint32_t) { return std::optional<common::DetectedTable>{}; };
  // Every group of items is one table of all of them.
  d.heuristic = [heuristic_calls](const std::vector<common::TextItem>& items, float, bool, float) {
    if (heuristic_calls) ++*heuristic_calls;
    std::vector<std::size_t> all(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) all[i] = i;
    return std::vector<common::DetectedTable>{tables::new_detected_table({0, 100}, {700, 690, 680}, {{items[0].text}}, all)};
  };
  d.render = [](const common::DetectedTable& t) { return t.cells.empty() ? std::string() : t.cells[0][0]; };
  return d;
}

PageRegion band_of(const std::vector<common::TextItem>& page, std::size_t from, std::size_t to) {
  PageRegion r;
  for (std::size_t i = from; i < to; ++i) {
    r.items.push_back(page[i]);
    r.item_indices.push_back(i);
  }
  return r;
}

// One page of `n` items in a row, global indices from `first_global`, cut
// into the given bands, run through the cascade.
struct CascadePage {
  std::vector<common::TextItem> items;
  std::vector<std::size_t> globals;
  PageBands bands;
  const RunningEdgeKeys keys;
  const std::vector<PageBox> no_boxes;
  const std::vector<common::PageRect> no_rects;
  ConsumedItems consumed;
  PageTables tables;

  CascadePage(std::size_t n, std::size_t first_global) {
    for (std::size_t i = 0; i < n; ++i) {
      items.push_back(text_at("w" + std::to_string(i), 50.0f + 20.0f * static_cast<float>(i), 700));
      globals.push_back(first_global + i);
    }
  }
  void run(const TableDetectorSet& detectors) {
    const PageCascadeInput in{1, items, globals, bands, no_boxes, bands.bands.size(), 10, 300, keys, no_rects};
    run_page_table_cascade(in, consumed, tables, std::nullopt, detectors);
  }
};

TEST(TableCascadeTest, AnItemInTwoBandsGoesIntoOneTableOnly) {
  CascadePage page(13, 100);
  page.bands.bands = {band_of(page.items, 0, 7), band_of(page.items, 6, 13)};  // item 6 sits on the gutter
  page.bands.was_split = true;
  page.run(fake_detectors());
  ASSERT_EQ(page.tables.blocks[1].size(), 1u);
  EXPECT_EQ(page.tables.blocks[1][0].markdown, "w0");
  EXPECT_EQ(page.consumed.size(), 7u);
  EXPECT_FALSE(page.consumed.count(107));  // the second band's items stay text
}

TEST(TableCascadeTest, AGridOfLinesInAFixedPitchFaceBesideProseIsCode) {
  // Items 0-7 are the band's grid; 8-11 are the rest of the page.
  struct Case {
    const char* what;
    bool grid_fixed, rest_fixed;
    bool table;
  };
  const Case cases[] = {
      {"a listing between paragraphs", true, false, false},
      {"a typewritten page", true, true, true},
      {"a table of the body's face", false, false, true},
  };
  for (const auto& c : cases) {
    CascadePage page(12, 0);
    for (std::size_t i = 0; i < page.items.size(); ++i)
      page.items[i].monospace = (i < 8 ? c.grid_fixed : c.rest_fixed) ? common::kFixedPitch : common::kProportional;
    page.bands.bands = {band_of(page.items, 0, 8)};
    page.run(fake_detectors());
    EXPECT_EQ(page.tables.blocks[1].size(), c.table ? 1u : 0u) << c.what;
  }
}

TEST(TableCascadeTest, ATableThatRendersToNothingLeavesItsItemsAsText) {
  CascadePage page(8, 0);
  page.bands.bands = {band_of(page.items, 0, 8)};
  auto detectors = fake_detectors();
  detectors.render = [](const common::DetectedTable&) { return std::string(); };
  page.run(detectors);
  EXPECT_TRUE(page.consumed.empty());
  EXPECT_TRUE(page.tables.blocks.empty());
  EXPECT_TRUE(page.tables.pages.empty());
}

TEST(TableCascadeTest, GroupsOfFiveItemsAreNotSearched) {
  CascadePage page(5, 0);
  page.bands.bands = {band_of(page.items, 0, 5)};
  std::size_t calls = 0;
  page.run(fake_detectors(&calls));
  EXPECT_EQ(calls, 0u);
  EXPECT_TRUE(page.tables.blocks.empty());
}

TEST(TableCascadeTest, ThinRectanglesActAsRulesFromTen) {
  std::vector<common::PageRect> rects;
  for (int i = 0; i < 9; ++i) rects.push_back({50, 700.0f - 10 * i, 200, 0.5f, 1});
  rects.push_back({50, 600, 1, 100, 1});
  rects.push_back({50, 600, 5, 5, 1});   // neither thin nor long
  rects.push_back({50, 600, 200, 1, 2}); // another page
  const auto segments = thin_rect_segments(rects, 1);
  ASSERT_EQ(segments.size(), 10u);
  EXPECT_EQ(segments[0].y1, 700.25f);
  EXPECT_EQ(segments[9].x1, 50.5f);
  EXPECT_EQ(segments[9].y2, 700.0f);
}

TEST(TableCascadeTest, AColumnRuleDrawnAPieceARowIsOneRule) {
  // A browser's column rule: a piece per row, the last row's shorter than
  // the line detector's shortest rule. (pieces as x, bottom, height) ->
  // rules as x, bottom, top.
  using Piece = std::array<float, 3>;
  const struct {
    const char* what;
    std::vector<Piece> pieces;
    std::vector<Piece> rules;
  } cases[] = {
      {"pieces end to end", {{100, 740, 28}, {100, 712, 28}, {100, 697, 15}}, {{100, 697, 768}}},
      {"pieces apart by a hairline, in any order", {{100, 697, 15}, {100.4f, 740, 28}, {100.2f, 712.5f, 27}},
       {{100, 697, 768}}},
      {"a gap between two tables", {{100, 740, 28}, {100, 600, 28}}, {{100, 740, 768}, {100, 600, 628}}},
      {"two columns", {{100, 740, 28}, {200, 712, 28}}, {{100, 740, 768}, {200, 712, 740}}},
  };
  for (const auto& c : cases) {
    std::vector<common::PageRect> rects{{50, 770, 200, 0.5f, 1}};  // a row rule stays as drawn
    for (const auto& p : c.pieces) rects.push_back({p[0], p[1], 0.7f, p[2], 1});
    const auto segments = thin_rect_segments(rects, 1);
    ASSERT_EQ(segments.size(), c.rules.size() + 1) << c.what;
    EXPECT_EQ(segments[0].y1, 770.25f) << c.what;
    for (std::size_t i = 0; i < c.rules.size(); ++i) {
      EXPECT_NEAR(segments[i + 1].x1, c.rules[i][0] + 0.35f, 0.01f) << c.what;
      EXPECT_FLOAT_EQ(segments[i + 1].y1, c.rules[i][1]) << c.what;
      EXPECT_FLOAT_EQ(segments[i + 1].y2, c.rules[i][2]) << c.what;
    }
  }
}

PlacedBlock block(std::string md) {
  PlacedBlock b;
  b.markdown = std::move(md);
  return b;
}

TEST(TableCascadeTest, APageSetBelowTheCountedSizesIsMeasuredByItsOwnBody) {
  // (sizes of the page's items, each 40 characters) -> the table base for a
  // document base of 10.9.
  const struct {
    std::vector<float> sizes;
    float base;
  } cases[] = {
      {{8, 8, 8, 8, 8, 8, 8, 8, 9.96f}, 8.0f},      // an 8-point body under a heading
      {{8.97f, 8.97f, 8.97f, 8.97f, 12}, 9.0f},     // TeX's 9 points
      {{8, 8, 8, 10.9f, 10.9f}, 10.9f},             // small print beside the body
      {{10.9f, 10.9f, 10.9f}, 10.9f},
      {{4, 4, 4, 4, 4, 10.9f}, 10.9f},               // below any body size
      {{}, 10.9f},
  };
  for (const auto& c : cases) {
    std::vector<common::TextItem> items;
    for (float size : c.sizes) {
      auto it = text_at(std::string(40, 'a'), 50, 700);
      it.font_size = size;
      items.push_back(it);
    }
    EXPECT_FLOAT_EQ(page_table_base_size(items, 10.9f), c.base) << c.sizes.size();
  }
  // A base already below the counted sizes (given by the caller) stays.
  std::vector<common::TextItem> small{text_at("aaaa", 50, 700)};
  small[0].font_size = 7;
  EXPECT_FLOAT_EQ(page_table_base_size(small, 8.0f), 8.0f);
}

// Every group of items is one table of all of them, a row at each of their
// heights and a column at each of their left edges, or at `columns` when
// given; a group whose every item starts with "c" is a contents list.
TableDetectorSet whole_group_detectors(std::vector<std::size_t>* group_sizes, std::vector<float> columns = {}) {
  TableDetectorSet d = fake_detectors();
  d.heuristic = [group_sizes, columns](const std::vector<common::TextItem>& items, float, bool, float) {
    group_sizes->push_back(items.size());
    std::vector<std::size_t> all(items.size());
    std::vector<float> rows, lefts = columns;
    for (std::size_t i = 0; i < items.size(); ++i) {
      all[i] = i;
      if (std::find(rows.begin(), rows.end(), items[i].y) == rows.end()) rows.push_back(items[i].y);
      if (columns.empty() && std::find(lefts.begin(), lefts.end(), items[i].x) == lefts.end()) lefts.push_back(items[i].x);
    }
    std::sort(rows.begin(), rows.end(), std::greater<>());
    std::sort(lefts.begin(), lefts.end());
    auto t = tables::new_detected_table(lefts, rows, {{items[0].text}}, all);
    t.is_contents_table =
        std::all_of(items.begin(), items.end(), [](const common::TextItem& it) { return it.text[0] == 'c'; });
    return std::vector<common::DetectedTable>{t};
  };
  return d;
}

// Items on the rows given, at each of the x positions, named by `name` and
// their position.
void add_grid(std::vector<common::TextItem>& items, const char* name, std::vector<float> xs, std::vector<float> ys) {
  for (float y : ys)
    for (float x : xs) items.push_back(text_at(name + std::to_string(items.size()), x, y));
}

// The vetting of one group of items through whole_group_detectors, with
// the given column gutters: the item counts the detector saw and the
// recorded tables by first cell.
struct VetRun {
  std::vector<std::size_t> groups;
  std::vector<std::string> tables;
};
VetRun vet_group(const std::vector<common::TextItem>& items, std::vector<float> gutters,
                 std::vector<float> columns = {}) {
  std::vector<std::size_t> index(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) index[i] = i;
  const RunningEdgeKeys keys;
  ConsumedItems consumed;
  PageTables tables;
  VetRun run;
  const auto detectors = whole_group_detectors(&run.groups, std::move(columns));
  VettingContext ctx{false, 10, 500, 1, keys, index, index, consumed, tables, std::nullopt, detectors};
  ctx.column_gutters = std::move(gutters);
  vet_heuristic_tables(ctx, items, index);
  for (const auto& b : tables.blocks[1]) run.tables.push_back(b.markdown);
  return run;
}

TEST(TableCascadeTest, AHypothesisOverAColumnGutterIsSearchedColumnByColumn) {
  // Six items left of the gutter at 250 on three rows; nine right of it on
  // rows of their own, on the same rows, or on one row of their own only;
  // one item across the gutter in one case.
  const struct {
    const char* what;
    std::vector<float> right_rows;
    bool across;
    std::vector<std::size_t> groups;  // item counts the detector saw
    std::vector<std::string> tables;  // recorded, by first cell
  } cases[] = {
      {"two columns at their own heights", {695, 685, 675}, false, {15, 6, 9}, {"l0", "r6"}},
      {"one table, every row on both sides", {700, 690, 680}, false, {15}, {"l0"}},
      {"one side without rows of its own", {700, 690, 680, 670, 660}, false, {21}, {"l0"}},
      {"an item across the gutter", {695, 685, 675}, true, {16}, {"l0"}},
  };
  for (const auto& c : cases) {
    std::vector<common::TextItem> items;
    add_grid(items, "l", {50, 120}, {700, 690, 680});
    add_grid(items, "r", {300, 340, 380}, c.right_rows);
    if (c.across) items.push_back(text_at(std::string(60, 'x'), 100, 680));  // 300 wide
    const auto run = vet_group(items, {250});
    EXPECT_EQ(run.groups, c.groups) << c.what;
    EXPECT_EQ(run.tables, c.tables) << c.what;
  }
}

TEST(TableCascadeTest, ATableColumnOnBothSidesOfAColumnGutterIsSearchedColumnByColumn) {
  // Contents entries left of the gutter at 250, their page numbers beside
  // it; prose lines of the next column on the same rows. A detector that
  // reads the page numbers and the prose as one column (at 260) read two
  // text columns as one table.
  std::vector<common::TextItem> items;
  add_grid(items, "c", {50, 235}, {700, 690, 680});
  add_grid(items, "r", {300, 340}, {700, 690, 680});
  const auto run = vet_group(items, {250}, {50, 260, 340});
  EXPECT_EQ(run.groups, (std::vector<std::size_t>{12, 6, 6}));
  EXPECT_EQ(run.tables, (std::vector<std::string>{"r6"}));
  // With the page numbers a column of their own, the rows hold one table.
  EXPECT_EQ(vet_group(items, {250}, {50, 235, 300, 340}).tables, (std::vector<std::string>{"c0"}));
}

TEST(TableCascadeTest, AContentsListInOneColumnOfABandStaysText) {
  std::vector<common::TextItem> items;
  add_grid(items, "c", {50, 200}, {700, 690, 680});
  add_grid(items, "r", {300, 340, 380}, {695, 685, 675});
  const auto run = vet_group(items, {250});
  EXPECT_EQ(run.groups, (std::vector<std::size_t>{15, 6, 9}));
  EXPECT_EQ(run.tables, (std::vector<std::string>{"r6"}));
  // Searched as a band of its own, the same list is a contents table.
  const std::vector<common::TextItem> left(items.begin(), items.begin() + 6);
  EXPECT_EQ(vet_group(left, {}).tables, (std::vector<std::string>{"c0"}));
}

TEST(TableCascadeTest, APageSetSmallIsSearchedAtItsBaseThenForSmallPrintAtTheDocuments) {
  // The detector takes the first three items as a table and records the
  // base and pass of each call.
  std::vector<std::pair<float, bool>> calls;
  std::vector<std::size_t> seen;
  TableDetectorSet d = fake_detectors();
  d.heuristic = [&](const std::vector<common::TextItem>& items, float base, bool small_only, float) {
    calls.emplace_back(base, small_only);
    seen.push_back(items.size());
    return std::vector<common::DetectedTable>{
        tables::new_detected_table({0, 100}, {700}, {{items[0].text}}, {0, 1, 2})};
  };
  std::vector<common::TextItem> items;
  add_grid(items, "w", {50, 100, 150, 200, 250, 300}, {700, 690});
  std::vector<std::size_t> index(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) index[i] = i;
  const RunningEdgeKeys keys;
  ConsumedItems consumed;
  PageTables tables;
  VettingContext ctx{false, 8, 500, 1, keys, index, index, consumed, tables, std::nullopt, d};
  ctx.small_print_base = 10.9f;
  vet_heuristic_tables(ctx, items, index);
  EXPECT_EQ(calls, (std::vector<std::pair<float, bool>>{{8.0f, false}, {10.9f, true}}));
  EXPECT_EQ(seen, (std::vector<std::size_t>{12, 9}));  // the second search without the first table's items
  std::vector<std::string> recorded;
  for (const auto& b : tables.blocks[1]) recorded.push_back(b.markdown);
  EXPECT_EQ(recorded, (std::vector<std::string>{"w0", "w3"}));
}

TEST(TableCascadeTest, ColumnCountIsTheSeparatorsBarsLessOne) {
  EXPECT_EQ(table_column_count("| a | b |\n|---|---|\n| 1 | 2 |\n"), 2u);
  EXPECT_EQ(table_column_count("| a | b |\r\n|---|---|\r\n"), 2u);
  EXPECT_EQ(table_column_count("| a | b |\n| 1 | 2 |\n"), 0u);
  EXPECT_EQ(table_column_count("one line"), 0u);
}

TEST(TableCascadeTest, ContinuedTablesJoinIntoTheFirstPage) {
  const std::string head = "| A | B | C | D |\n|---|---|---|---|\n";
  PageTables t;
  t.blocks[3].push_back(block(head + "| 1 | 2 | 3 | 4 |\n\nNote: units in mm.\n"));
  t.blocks[4].push_back(block(head + "| 5 | 6 | 7 | 8 |\n"));
  // No repeated header: the first line is a data row and stays.
  t.blocks[5].push_back(block("| 9 | 10 | 11 | 12 |\n|---|---|---|---|\n| 13 | 14 | 15 | 16 |\n"));
  t.blocks[6].push_back(block("| E | F | G | H | I |\n|---|---|---|---|---|\n| 1 | 2 | 3 | 4 | 5 |\n"));
  t.blocks[7].push_back(block("| E | F | G | H | I |\n|---|---|---|---|---|\n| 6 | 7 | 8 | 9 | 10 |\n"));
  join_continued_tables(t, {3, 4, 5, 6, 7});
  ASSERT_EQ(t.blocks.size(), 2u);
  EXPECT_EQ(t.blocks[3][0].markdown, head +
                                         "| 1 | 2 | 3 | 4 |\n| 5 | 6 | 7 | 8 |\n| 9 | 10 | 11 | 12 |\n"
                                         "| 13 | 14 | 15 | 16 |\n\nNote: units in mm.\n");
  EXPECT_EQ(t.blocks[6][0].markdown,
            "| E | F | G | H | I |\n|---|---|---|---|---|\n| 1 | 2 | 3 | 4 | 5 |\n| 6 | 7 | 8 | 9 | 10 |\n");
}

TEST(TableCascadeTest, PagesWithTextOrTwoTablesAreNotJoined) {
  const std::string t2 = "| A | B |\n|---|---|\n| 1 | 2 |\n";
  PageTables t;
  t.blocks[1].push_back(block(t2));
  t.blocks[2].push_back(block(t2));
  t.blocks[2].push_back(block(t2));
  t.blocks[3].push_back(block(t2));
  t.blocks[4].push_back(block(t2));
  t.blocks[6].push_back(block(t2));  // not the next page
  join_continued_tables(t, {1, 2, 3, 6});  // page 4 keeps text
  EXPECT_EQ(t.blocks.size(), 5u);
  EXPECT_EQ(t.blocks[3][0].markdown, t2);
}

}  // namespace
}  // namespace folioscan::markdown

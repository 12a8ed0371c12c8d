// The borderless detector's item preparation: struck-through bands, runs,
// figure splits, the larger-font-neighbour test and the first-row look-up.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "folioscan/extractor/test_items.h"
#include "folioscan/tables/detect_heuristic/first_row_index.h"
#include "folioscan/tables/detect_heuristic/item_filters.h"
#include "folioscan/tables/detect_heuristic/item_preparation.h"
#include "folioscan/tables/detect_heuristic/item_runs.h"
#include "folioscan/support/float_nan.h"

namespace folioscan::tables::detect_heuristic {
namespace {

using testing::test_item;
using ::folioscan::testing::kNaN;
constexpr float kInf = std::numeric_limits<float>::infinity();

common::TextItem struck(std::string t, float x, float y, float w) {
  auto it = test_item(std::move(t), x, y, w);
  it.strikethrough = true;
  return it;
}

// Both items share baseline 500, so only the gap and the sizes decide. The first item ends at 120,
// and a gap of 1.0 that joins two items of size 10 no longer does so once the second is 13.
TEST(PreparationTest, RunsJoinByGapSizeAndMarking) {
  struct Case {
    float second_x, second_size;
    std::vector<std::string> texts;
  };
  // First item "ab" at x 100, width 20, size 10.
  const Case cases[] = {
      {120.5f, 10, {"abcd"}},      // gap 0.5: joined without a space
      {121.0f, 10, {"ab cd"}},     // gap 1.0 > 0.8: with a space
      {126.0f, 10, {"ab", "cd"}},  // gap 6 > 5: apart
      {121.0f, 13, {"ab", "cd"}},  // sizes 10 and 13 differ by more than 2
      {95.0f, 10, {"cd", "ab"}},   // a gap of -25 (the line is read by x)
  };
  for (const auto& c : cases) {
    std::vector<common::TextItem> items{test_item("ab", 100, 500, 20, 10), test_item("cd", c.second_x, 500, 20, c.second_size)};
    auto merged = merge_runs(item_rows(items), {});
    std::vector<std::string> texts;
    for (const auto& m : merged) texts.push_back(m.item.text);
    EXPECT_EQ(texts, c.texts) << c.second_x << " " << c.second_size;
  }
}

// The run reads left to right whatever the input order, while `inputs` keeps positions in the
// caller's vector: x, y and z sit at 1, 2 and 0. Its width runs from the first left edge to the
// last right edge, 125 - 100 = 25.
TEST(PreparationTest, ARunKeepsItsInputsWidthAndCommonRise) {
  auto a = test_item("x", 100, 500, 10, 10);
  auto b = test_item("y", 110, 500, 10, 10);
  auto c = test_item("z", 120, 500, 5, 10);
  a.rise = b.rise = 2;
  c.rise = 2;
  std::vector<common::TextItem> items{c, a, b};  // input order differs from line order
  auto merged = merge_runs(item_rows(items), {});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].item.text, "xyz");
  EXPECT_EQ(merged[0].inputs, (std::vector<std::size_t>{1, 2, 0}));
  EXPECT_FLOAT_EQ(merged[0].item.width, 25);
  EXPECT_FLOAT_EQ(merged[0].item.rise, 2);
  // One member off the common rise is enough: with z at 0 and the others still at 2, the run's
  // rise is 0.
  items[0].rise = 0;
  EXPECT_FLOAT_EQ(merge_runs(item_rows(items), {})[0].item.rise, 0);
}

// A row keeps the y of the item that opened it. "b" at 104 joins the row at 100, but the key does
// not move towards it; if it did, "c" at 106 would be only 2 away and would join as well.
TEST(PreparationTest, RowsAreTopFirstAndJoinTheFirstRowWithinReach) {
  std::vector<common::TextItem> items{test_item("a", 10, 100), test_item("b", 10, 104), test_item("c", 10, 106),
                              test_item("d", 10, 700)};
  auto rows = item_rows(items);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FLOAT_EQ(rows[0].first, 700);
  EXPECT_FLOAT_EQ(rows[1].first, 106);  // 106 is 6 from 100: a row of its own
  EXPECT_EQ(rows[2].second.size(), 2u);
}

// The index must name the row that the plain walk meets first, not the nearest one. With reach 5
// and rows opened at 10 and then 16, a y of 14 is within reach of both and belongs to the row at
// 10, though 16 is nearer.
TEST(PreparationTest, FirstRowIndexAgreesWithTheWalkOverAllRows) {
  std::mt19937 rng(7);
  for (float reach : {5.0f, 8.0f}) {
    for (int round = 0; round < 4; ++round) {
      std::vector<float> keys;
      FirstRowIndex lookup(reach);
      std::uniform_real_distribution<float> near(0, 200), far(-3e7f, 3e7f);
      for (int i = 0; i < 3000; ++i) {
        // Round 1 uses quarters so that distances of exactly the reach can occur, which must not
        // match. The later rounds go up to 3e7, where neighbouring floats can lie 2 apart and a
        // bound such as y + 5 gets rounded.
        float y = round == 0 ? near(rng) : round == 1 ? std::round(near(rng) * 4) / 4 : far(rng);
        // NaN is within reach of nothing, and infinity less infinity is NaN, so each of these
        // values misses and opens a row of its own, even when the same infinity was added before.
        if (round == 3 && i % 97 == 0) y = i % 2 ? kNaN : kInf;
        std::optional<std::size_t> walk;
        for (std::size_t r = 0; r < keys.size() && !walk; ++r)
          if (std::fabs(keys[r] - y) < reach) walk = r;
        const auto fast = lookup.find(y);
        ASSERT_EQ(fast, walk) << y;
        // A row is added only on a miss and to both sides under the same number, so the index and
        // the walk always answer for the same set of rows.
        if (!fast) {
          lookup.add(y, keys.size());
          keys.push_back(y);
        }
      }
    }
  }
}

TEST(PreparationTest, WideFigureRunsSplitIntoPieces) {
  auto five = test_item("12 3.5 (7) -4% 100", 100, 500, 600, 10);
  auto pieces = split_numeric_run(five);
  ASSERT_TRUE(pieces);
  ASSERT_EQ(pieces->size(), 5u);
  // Five tokens share the width of 600, 120 each. A piece starts at the middle of its share, 100 +
  // 60 = 160 for the first, and is 0.9 of a share wide. The last therefore runs from 640 to 748,
  // past the run's own end at 700.
  const float xs[] = {160, 280, 400, 520, 640};
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_FLOAT_EQ((*pieces)[k].x, xs[k]);
    EXPECT_FLOAT_EQ((*pieces)[k].width, 108);
  }
  EXPECT_EQ((*pieces)[2].text, "(7)");

  struct Case {
    std::string text;
    float width;
    std::size_t pieces;  // 0: no split
  };
  const Case cases[] = {
      {"12 3.5 (7) -4% 100", 150, 0},  // not wider than 20 font sizes
      {"$ 12 3 4 5", 400, 4},          // "$ 12" is one token
      {"$ x 3 4 5", 400, 0},           // a dollar sign without a figure
      {"1 2 total 4", 400, 0},         // a word: the run is text
      {"1 \u2013 3 4", 400, 4},        // dashes stand for empty figures
      {"1 2", 400, 0},                 // fewer than three
      {"a1 b2 c3", 400, 0},            // no figures
  };
  for (const auto& c : cases) {
    auto r = split_numeric_run(test_item(c.text, 0, 0, c.width, 10));
    EXPECT_EQ(r ? r->size() : 0u, c.pieces) << c.text;
  }
  EXPECT_EQ((*split_numeric_run(test_item("$ 12 3 4 5", 0, 0, 400, 10)))[0].text, "$ 12");
}

// A token needs at least one digit besides its signs and marks, which "+-" lacks, and a single
// letter rules it out.
TEST(PreparationTest, NumericTokens) {
  const std::pair<const char*, bool> cases[] = {{"12", true}, {"(3.5%)", true}, {"+-", false}, {"", false},
                                                {"12a", false}, {"1,000", true}};
  for (const auto& [t, want] : cases) EXPECT_EQ(is_numeric_token(t), want) << t;
}

// The reach m is 0.6 of the item's size, here 6, and holds on either side. A size of 12 is just
// 1.2 times 10 and passes. The baselines must differ too, so larger text on the item's own line
// does not count.
TEST(PreparationTest, LargerFontNeighbour) {
  // A size-10 item at x 100..150, y 500; the neighbour right of it.
  struct Case {
    float x, y, size, min_size;
    bool attached;
  };
  const Case cases[] = {
      {155.9f, 502, 12, 0, true},    // starts 5.9 after it (m = 6), 2 higher
      {155.9f, 502, 11.9f, 0, false},  // not 1.2 times larger
      {155.9f, 500, 12, 0, false},   // the same baseline
      {157.0f, 502, 12, 0, false},   // 7 away
      {155.9f, 502, 12, 12.5f, false},  // below the minimum size
      {40.0f, 498, 12, 0, true},     // ends 4 before it (x 40..96), 2 lower
  };
  for (const auto& c : cases) {
    std::vector<common::TextItem> items{test_item("a", 100, 500, 50, 10), test_item("B", c.x, c.y, 56, c.size)};
    auto index = build_size_index(items);
    EXPECT_EQ(nearby_larger_font_check(index, items[0], c.min_size), c.attached) << c.x << " " << c.size;
  }
}

TEST(PreparationTest, FirstEntryInWindowAndTheSizeThreshold) {
  std::vector<common::TextItem> items{test_item("a", 0, 10, 1, 10), test_item("b", 0, 20, 1, 10),
                              test_item("c", 0, 30, 1, 10)};
  SizeIndex index = build_size_index(items);
  index.window = 5;
  // The window opens at 25 - 5 = 20, and the entry lying exactly on that edge is included. An
  // empty index gives 0, which is also its end.
  EXPECT_EQ(first_entry_in_y_window(index, test_item("q", 0, 25)), 1u);
  EXPECT_EQ(first_entry_in_y_window(SizeIndex{}, test_item("q", 0, 25)), 0u);

  // 7.2f and 7.2000003f are neighbouring floats, so the first two items pin the threshold to a
  // single step: the lower drops out and the upper stays. NaN fails the comparison and drops out
  // too.
  std::vector<common::TextItem> sizes{test_item("a", 0, 0, 1, 7.2f), test_item("b", 0, 0, 1, 7.2000003f),
                              test_item("c", 0, 0, 1, 7.21f), test_item("d", 0, 0, 1, kNaN)};
  const auto entries = large_font_entries(sizes);
  ASSERT_EQ(entries.size(), 2u);
  // Entries point at the caller's items, so the vector must outlive them and must not be resized
  // meanwhile.
  EXPECT_EQ(entries[0].second, &sizes[1]);
}

TEST(PreparationTest, NeighbourCheckAgreesWithAFullScan) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> x(0, 300), y(0, 60), size(5, 16);
  std::vector<common::TextItem> items;
  // Heights are rounded to whole numbers so that many items share a baseline, the case that the
  // lower bound on h has to refuse.
  for (int i = 0; i < 600; ++i) items.push_back(test_item("t", x(rng), std::round(y(rng)), size(rng) * 3, size(rng)));
  const auto index = build_size_index(items);
  for (const auto& it : items) {
    bool full = false;
    for (const auto& o : items) {
      if (!(o.font_size >= kBodySizeThreshold)) continue;
      // For a neighbour of size 12 the height difference h must be above 0.6 and at most 9.6. An
      // item never matches itself, since its size is not 1.2 times its own.
      const float g = o.font_size, h = std::fabs(it.y - o.y), m = 0.6f * std::max(it.font_size, 4.0f);
      // Both gaps are signed: a negative one means the boxes overlap, which is accepted as far as
      // m.
      const float before = it.x - (o.x + o.width), after = o.x - (it.x + it.width);
      if (g >= 1.2f * it.font_size && h <= 0.8f * g && h > 0.05f * g &&
          ((before >= -m && before <= m) || (after >= -m && after <= m)))
        full = true;
    }
    EXPECT_EQ(nearby_larger_font_check(index, it, 0), full);
  }
}

TEST(PreparationTest, ScriptMarkerIsFlagged) {
  std::vector<common::TextItem> items;
  for (int i = 0; i < 5; ++i) items.push_back(test_item("word", 100 + 60 * i, 500, 20, 10));
  // It starts 0.5 after the word's end at 120 and stands 4 higher at size 6 against 10, which also
  // meets the larger-neighbour rule. The sizes differ by too much for the two to merge, so six
  // items remain.
  items.push_back(test_item("1", 120.5f, 504, 3, 6));  // touches the first word's right end
  const auto prep = prepare_items(items, 10, 400);
  ASSERT_EQ(prep.items.size(), 6u);
  std::size_t scripts = 0;
  for (std::size_t i = 0; i < prep.items.size(); ++i)
    if (prep.script[i]) {
      ++scripts;
      EXPECT_EQ(prep.items[i].text, "1");
    }
  EXPECT_EQ(scripts, 1u);
}

TEST(PreparationTest, StruckThroughBandsAndEligibility) {
  // Nothing struck: everything eligible.
  {
    std::vector<common::TextItem> items{test_item("a", 0, 0), test_item("b", 50, 0)};
    auto prep = prepare_items(items, 10, 400);
    EXPECT_EQ(prep.eligible, (std::vector<std::uint8_t>{1, 1}));
  }
  // Two struck lines 70 apart: no band, only the struck items drop out.
  {
    std::vector<common::TextItem> items{struck("gone", 0, 100, 300), struck("gone", 0, 170, 300), test_item("kept", 0, 135)};
    EXPECT_TRUE(struck_bands(items, 400).empty());
    // Without bands, only the item's own strike decides: the unstruck item stays although it lies
    // between two struck lines.
    EXPECT_FALSE(item_line_test(items[0], {}, {}));
    EXPECT_TRUE(item_line_test(items[2], {}, {}));
  }
  // A wide band without underlined columns: nothing at its height stays,
  // overlapping its spans or not.
  {
    std::vector<common::TextItem> items{struck("gone", 0, 100, 300), struck("gone", 0, 120, 300),
                                test_item("over", 50, 110), test_item("aside", 380, 110, 10),
                                test_item("above", 50, 200)};
    auto bands = struck_bands(items, 400);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_TRUE(bands[0].wide);
    // The band reaches 36 beyond its outermost struck lines, 100 - 36 and 120 + 36. Its spans
    // cover 300 of the 400 width, which makes it wide.
    EXPECT_FLOAT_EQ(bands[0].y_low, 64);
    EXPECT_FLOAT_EQ(bands[0].y_high, 156);
    auto prep = prepare_items(items, 10, 400);
    std::vector<std::uint8_t> by_text;
    // Preparation reorders the items into rows, so they are found again by text and not by input
    // position.
    for (std::size_t i = 0; i < prep.items.size(); ++i)
      if (prep.items[i].text == "over" || prep.items[i].text == "aside" || prep.items[i].text == "above")
        by_text.push_back(prep.eligible[i]);
    EXPECT_EQ(by_text, (std::vector<std::uint8_t>{1, 0, 0}));  // rows top first: above, then over/aside
  }
}

TEST(PreparationTest, UnderlinedColumnStaysEligibleInsideABand) {
  // A redlined table: struck rows, and one column of underlined figures
  // standing over three rows.
  std::vector<common::TextItem> items;
  for (int r = 0; r < 3; ++r) {
    const float y = 300 - 20.0f * static_cast<float>(r);
    items.push_back(struck("old text", 50, y, 200));
    auto u = test_item("12", 200, y, 15);
    u.underline = true;
    items.push_back(u);
    items.push_back(test_item("note", 160, y, 15));
  }
  auto bands = struck_bands(items, 1000);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_FALSE(bands[0].wide);
  ASSERT_EQ(bands[0].underline_columns.size(), 1u);
  // The column is widened by 4 to the left of the figures at 200.
  EXPECT_FLOAT_EQ(bands[0].underline_columns[0].first, 196);
  // The test takes one list of columns for each band, in the order of the bands.
  std::vector<std::vector<Span>> cols{bands[0].underline_columns};
  EXPECT_TRUE(item_line_test(items[1], bands, cols));   // underlined figure
  // "note" covers 160 to 175, inside the struck 50 to 250 but short of the column's edge at 196.
  EXPECT_FALSE(item_line_test(items[2], bands, cols));  // over the struck span, outside the column
}

TEST(PreparationTest, BandLookups) {
  std::vector<StruckBand> bands(2);
  bands[0].y_low = 0, bands[0].y_high = 50;
  bands[1].y_low = 100, bands[1].y_high = 150;
  // Both ends of a band belong to it, so 50 and 100 hit while 75 falls between the two. NaN
  // compares false with every bound and finds no band.
  EXPECT_EQ(band_at_height(bands, 50), &bands[0]);
  EXPECT_EQ(band_at_height(bands, 75), nullptr);
  EXPECT_EQ(band_at_height(bands, 100), &bands[1]);
  EXPECT_EQ(band_at_height(bands, kNaN), nullptr);
  const std::vector<Span> spans{{10, 20}, {40, 60}};
  EXPECT_TRUE(item_overlaps_spans(test_item("a", 25, 0, 15), spans));   // reaches 40
  EXPECT_FALSE(item_overlaps_spans(test_item("a", 25, 0, 10), spans));  // ends at 35
  // Unlike the overlap test, this one looks at the item's left edge alone: the same item reaches
  // 40 but starts at 25, between the spans.
  EXPECT_FALSE(x_in_intervals(test_item("a", 25, 0, 15), spans));
  EXPECT_TRUE(x_in_intervals(test_item("a", 20, 0, 1), spans));
  EXPECT_FALSE(x_in_intervals(test_item("a", 61, 0, 1), spans));
}

}  // namespace
}  // namespace folioscan::tables::detect_heuristic

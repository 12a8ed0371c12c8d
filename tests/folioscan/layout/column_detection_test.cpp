// Column detection on built pages: the whole-page answer for the usual
// shapes, the rejected valleys, the detached-item bounds and the fallbacks.
#include "folioscan/layout/column_detection.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "folioscan/layout/clear_gutter.h"
#include "folioscan/layout/layout_items.h"
#include "folioscan/layout/steady_gutter.h"
#include "folioscan/layout/valley_sides.h"
#include "folioscan/support/float_nan.h"

namespace folioscan::layout {
namespace {

using testing::add_column;
using testing::word;

using ::folioscan::testing::kNaN;

// Two columns of 30 lines, 40 characters (200 wide): 72..272 and 312..512.
std::vector<common::TextItem> two_columns() {
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 30, 12, "L");
  add_column(items, 312, 700, 30, 12, "R");
  return items;
}

TEST(DetectColumns, DegenerateInputs) {
  std::vector<common::TextItem> images = {word("[Image: a]", 10, 10), word("[Image: b]", 400, 10)};
  for (auto& it : images) it.kind = common::TextItemKind::Image;
  EXPECT_TRUE(detect_columns(images, 1, false).empty());
  std::vector<common::TextItem> nan_x = {word("a", kNaN, 10), word("b", std::numeric_limits<float>::infinity(), 20)};
  EXPECT_TRUE(detect_columns(nan_x, 1, false).empty());
  EXPECT_TRUE(detect_columns(two_columns(), 2, false).empty()) << "another page";

  // 19 items in two blocks: one span from the least x to the greatest right edge.
  std::vector<common::TextItem> few;
  add_column(few, 72, 700, 10, 12, "L");
  add_column(few, 400, 700, 9, 12, "R");
  EXPECT_EQ(detect_columns(few, 1, false), (std::vector<ColumnSpan>{{72, 600}}));
  // Narrower than 200 units.
  std::vector<common::TextItem> narrow;
  add_column(narrow, 72, 700, 30, 12, "L", 1, 10);
  add_column(narrow, 180, 700, 30, 12, "R", 1, 10);
  EXPECT_EQ(detect_columns(narrow, 1, false).size(), 1u);
}

TEST(DetectColumns, TwoColumnsMeetAtTheGutterCentre) {
  const auto spans = detect_columns(two_columns(), 1, false);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].first, 72);
  EXPECT_EQ(spans[1].second, 512);
  EXPECT_EQ(spans[0].second, spans[1].first);
  // The gutter runs 272..312; its centre is 292, within a bin of 2.
  EXPECT_NEAR(spans[0].second, 292, 2);
}

TEST(DetectColumns, RejectedValleys) {
  // Bullets alone in a column beside the list text.
  std::vector<common::TextItem> list;
  for (int i = 0; i < 30; ++i) {
    list.push_back(word("\xE2\x80\xA2", 72, 700 - 12.0f * i));
    list.push_back(word("item text of the list that runs on a line", 120, 700 - 12.0f * i));
  }
  EXPECT_EQ(detect_columns(list, 1, true).size(), 1u);
  // A left block at the top and a right block at the bottom.
  std::vector<common::TextItem> blocks;
  add_column(blocks, 72, 700, 15, 12, "L");
  add_column(blocks, 312, 400, 15, 12, "R");
  EXPECT_EQ(detect_columns(blocks, 1, true).size(), 1u);
}

TEST(DetectColumns, KeepsTheThreeBestOfFiveValleys) {
  // Six narrow columns 60 wide with gutters of 20, 40, 20, 40 and 20.
  std::vector<common::TextItem> items;
  const float xs[] = {0, 80, 180, 260, 360, 440};
  for (float x : xs) add_column(items, x, 700, 20, 12, "c", 1, 12);
  const auto spans = detect_columns(items, 1, true);
  ASSERT_EQ(spans.size(), 4u);
  // Scores (bins x smaller side): 10x20, 20x40, 10x60, 20x40, 10x20; the
  // gutters at 160, 250 and 340 stay, in position order.
  EXPECT_NEAR(spans[0].second, 160, 2);
  EXPECT_NEAR(spans[1].second, 250, 2);
  EXPECT_NEAR(spans[2].second, 340, 2);
}

TEST(DetectColumns, DetachedItemIsLeftOutOfTheBounds) {
  auto items = two_columns();
  items.push_back(word("far", 40000, 500));
  const auto spans = detect_columns(items, 1, false);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans.back().second, 512);
  // More than a tenth far away: the whole list is kept.
  for (int i = 0; i < 10; ++i) items.push_back(word("far", 40000, 500 - 10.0f * i));
  EXPECT_GT(detect_columns(items, 1, false).back().second, 40000);
}

TEST(DetectColumns, XyCutOnlyWhenAllowed) {
  // The sides share a quarter of their height: too little for a valley
  // (0.3), enough for the XY-cut (0.2).
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 15, 12, "L");
  add_column(items, 312, 600, 15, 12, "R");
  EXPECT_EQ(detect_columns(items, 1, true).size(), 1u);
  const auto cut = detect_columns(items, 1, false);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].second, 292);
}

TEST(ColumnFallbacks, XyCut) {
  auto items = two_columns();
  ItemRefs refs;
  for (const auto& it : items) refs.push_back(&it);
  auto cut = xy_cut_columns(refs, 72, 512, 1);
  ASSERT_TRUE(cut);
  EXPECT_EQ((*cut)[0].second, 292);
  // No positive gap: overlapping extents everywhere.
  std::vector<common::TextItem> wide;
  add_column(wide, 72, 700, 30, 12, "W", 1, 88);
  ItemRefs wr;
  for (const auto& it : wide) wr.push_back(&it);
  EXPECT_FALSE(xy_cut_columns(wr, 72, 512, 1));
  // Gap widths 14.9 and 15.
  for (float gap : {14.9f, 15.0f}) {
    std::vector<common::TextItem> g;
    add_column(g, 72, 700, 15, 12, "L");
    add_column(g, 272 + gap, 700, 15, 12, "R");
    ItemRefs r;
    for (const auto& it : g) r.push_back(&it);
    EXPECT_EQ(xy_cut_columns(r, 72, 472 + gap, 1).has_value(), gap >= 15) << gap;
  }
  // Sides that do not share their heights.
  std::vector<common::TextItem> apart;
  add_column(apart, 72, 700, 15, 12, "L");
  add_column(apart, 312, 300, 15, 12, "R");
  ItemRefs ar;
  for (const auto& it : apart) ar.push_back(&it);
  EXPECT_FALSE(xy_cut_columns(ar, 72, 512, 1));
}

TEST(ColumnFallbacks, ProseTest) {
  struct Case {
    const char* name;
    float width;
    std::size_t lines, chars;
    bool want;
  };
  for (const Case& c : {Case{"narrow span", 119, 20, 20, false}, Case{"seven lines", 200, 7, 40, false},
                        Case{"full lines", 200, 10, 40, true}, Case{"short lines", 200, 10, 10, false}}) {
    SCOPED_TRACE(c.name);
    std::vector<common::TextItem> items;
    add_column(items, 72, 700, c.lines, 12, "p", 1, c.chars);
    ItemRefs refs;
    for (const auto& it : items) refs.push_back(&it);
    EXPECT_EQ(columns_have_prose({{72, 72 + c.width}}, refs), c.want);
  }
  // Four items a line on average fail; raised items do not count.
  std::vector<common::TextItem> busy;
  for (int l = 0; l < 10; ++l)
    for (int k = 0; k < 4; ++k) busy.push_back(word("word text", 72 + 50.0f * k, 700 - 12.0f * l));
  ItemRefs br;
  for (const auto& it : busy) br.push_back(&it);
  EXPECT_FALSE(columns_have_prose({{72, 272}}, br));
  for (std::size_t i = 0; i < busy.size(); i += 4) busy[i].rise = 3;
  EXPECT_TRUE(columns_have_prose({{72, 272}}, br));
}

TEST(ColumnFallbacks, RelativeValleys) {
  std::vector<std::uint32_t> few(9, 30);
  EXPECT_TRUE(find_relative_valleys(few, 9, 2, 18, 1).empty());
  // Peaks of 30 around a dip to 5 at bin 60.
  std::vector<std::uint32_t> h(120, 30);
  for (std::size_t b = 58; b <= 62; ++b) h[b] = 5;
  auto v = find_relative_valleys(h, h.size(), 2, 240, 12);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].start, 58u);
  EXPECT_EQ(v[0].end, 63u);
  // Nothing of level 1 or more beyond bin 25.
  std::vector<std::uint32_t> flat(120, 0);
  EXPECT_TRUE(find_relative_valleys(flat, flat.size(), 2, 240, 12).empty());
}

TEST(ColumnFallbacks, CappedRightEdge) {
  std::vector<common::TextItem> items = {word("a", 90, 0), word("b", 200, 0)};
  items[0].width = 10;
  items[1].width = 50;
  EXPECT_EQ(capped_right_edge({&items[0], &items[1]}, 200), 200);
  EXPECT_EQ(capped_right_edge({}, 200), -std::numeric_limits<float>::infinity());
}


namespace steady {

// One justified row of words from x0 to x1: words of 3 to 9 characters,
// the spaces stretched so that the last word ends at x1.
void justified_row(std::vector<common::TextItem>& out, float x0, float x1, float y, unsigned& seed) {
  std::vector<std::size_t> lengths;
  float used = 0;
  for (;;) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t n = 3 + (seed >> 16) % 7;
    const float w = testing::kCharWidth * static_cast<float>(n);
    if (used + w + 3.0f * static_cast<float>(lengths.size()) > x1 - x0) break;
    lengths.push_back(n);
    used += w;
  }
  const float space = lengths.size() > 1 ? (x1 - x0 - used) / static_cast<float>(lengths.size() - 1) : 0;
  float x = x0;
  for (std::size_t n : lengths) {
    out.push_back(word(std::string(n, 'a'), x, y));
    x += testing::kCharWidth * static_cast<float>(n) + space;
  }
}

}  // namespace steady

// Three justified columns 150 wide from `x`, `pitch` apart, of `rows` rows
// from `top`.
void add_justified_columns(std::vector<common::TextItem>& items, float x, float pitch, float top, float leading,
                           int rows, unsigned seed) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 3; ++c) {
      const float x0 = x + pitch * static_cast<float>(c);
      steady::justified_row(items, x0, x0 + 150, top - leading * static_cast<float>(r), seed);
    }
}

// Three spans parted inside the gutters of such columns.
void expect_parted_in_gutters(const std::vector<ColumnSpan>& cols, float x, float pitch) {
  ASSERT_EQ(cols.size(), 3u);
  for (std::size_t k = 0; k < 2; ++k) {
    const float end = x + pitch * static_cast<float>(k) + 150;
    EXPECT_GT(cols[k].second, end);
    EXPECT_LT(cols[k].second, x + pitch * static_cast<float>(k + 1));
  }
}

TEST(DetectColumns, SteadyNarrowGutterUnderASpanningAbstract) {
  // Ten rows of abstract across 72..482, then forty rows of two justified
  // columns with a 10-point gutter: the abstract fills the histogram's
  // valley, and the gutter is too narrow for the XY-cut.
  unsigned seed = 1;
  std::vector<common::TextItem> items;
  for (int r = 0; r < 10; ++r) steady::justified_row(items, 72, 482, 740.0f - 12.0f * static_cast<float>(r), seed);
  for (int r = 0; r < 40; ++r) {
    const float y = 600.0f - 12.0f * static_cast<float>(r);
    steady::justified_row(items, 72, 272, y, seed);
    steady::justified_row(items, 282, 482, y, seed);
  }
  for (bool no_xy_cut : {false, true}) {
    const auto cols = detect_columns(items, 1, no_xy_cut);
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_NEAR(cols[0].second, 277.0f, 1.0f);
  }
}

TEST(DetectColumns, JustifiedOneColumnProseStaysWhole) {
  unsigned seed = 7;
  std::vector<common::TextItem> items;
  for (int r = 0; r < 50; ++r) steady::justified_row(items, 72, 482, 740.0f - 12.0f * static_cast<float>(r), seed);
  EXPECT_EQ(detect_columns(items, 1, false).size(), 1u);
}

// Two columns under a title of three spanning rows, the right one holding
// `right_rows` rows (two short sections: a heading row, then lines).
std::vector<common::TextItem> title_over_columns(int left_rows, int right_rows, unsigned seed) {
  std::vector<common::TextItem> items;
  for (int r = 0; r < 3; ++r) steady::justified_row(items, 72, 482, 740.0f - 14.0f * static_cast<float>(r), seed);
  for (int r = 0; r < left_rows; ++r) steady::justified_row(items, 72, 272, 690.0f - 12.0f * static_cast<float>(r), seed);
  for (int r = 0; r < right_rows; ++r) {
    const float y = 690.0f - 12.0f * static_cast<float>(r);
    if (r % 4 == 0) items.push_back(word("Results", 282, y));
    else steady::justified_row(items, 282, r % 4 == 3 ? 360 : 482, y, seed);
  }
  return items;
}

TEST(DetectColumns, ShortColumnBesideALongOneIsAColumn) {
  // The right column holds 2 to 8 rows beside 30 on the left: the valley
  // fails on overlap, the steady gutter on rows full on both sides, yet no
  // line crosses the gutter below the title.
  for (int right_rows : {2, 4, 8}) {
    const auto cols = detect_columns(title_over_columns(30, right_rows, 3), 1, true);
    ASSERT_EQ(cols.size(), 2u) << right_rows;
    EXPECT_NEAR(cols[0].second, 277.0f, 1.5f) << right_rows;
  }
}

TEST(DetectColumns, ColumnsBesideAnEmptyLastColumnAreJudgedWithinTheirText) {
  // Two justified columns (72..222 and 229..379, a 7-point gutter too narrow
  // for a valley) of a three-column page whose last column is empty, under
  // a title across all three (to 542): measured to the title's end the
  // right column's rows are never full.
  unsigned seed = 11;
  std::vector<common::TextItem> items = {word(std::string(94, 'T'), 72, 740)};
  for (int r = 0; r < 30; ++r) {
    const float y = 700.0f - 12.0f * static_cast<float>(r);
    steady::justified_row(items, 72, 222, y, seed);
    if (r < 20) steady::justified_row(items, 229, 379, y, seed);
  }
  const auto cols = detect_columns(items, 1, true);
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_NEAR(cols[0].second, 225.5f, 1.5f);
  EXPECT_EQ(cols[1].second, 542.0f);
}

TEST(DetectColumns, ThreeColumnsUnderASpanningTitle) {
  unsigned seed = 5;
  std::vector<common::TextItem> items;
  for (int r = 0; r < 3; ++r) steady::justified_row(items, 72, 542, 740.0f - 14.0f * static_cast<float>(r), seed);
  const int rows[] = {30, 30, 9};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < rows[c]; ++r) {
      const float x0 = 72.0f + 160.0f * static_cast<float>(c);
      steady::justified_row(items, x0, x0 + 150, 690.0f - 12.0f * static_cast<float>(r), seed);
    }
  const auto cols = detect_columns(items, 1, true);
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_NEAR(cols[0].second, 227.0f, 1.5f);
  // In the white of the second gutter (382..392), where the title's words
  // leave it whitest.
  EXPECT_GT(cols[1].second, 382.0f);
  EXPECT_LT(cols[1].second, 392.0f);
}

TEST(DetectColumns, ThreeColumnsWithNarrowGuttersAreNotTwo) {
  // Three justified columns (72..222, 230..380, 388..538) of 40 rows with
  // 8-point gutters under a title across: a shallow valley shows one
  // gutter, and the column twice as wide as the other holds the second.
  std::vector<common::TextItem> items = {word(std::string(90, 'T'), 80, 760)};
  add_justified_columns(items, 72, 158, 700, 12, 40, 13);
  expect_parted_in_gutters(detect_columns(items, 1, true), 72, 158);
}

// Two full columns of 30 lines (72..222 and 232..382) under a title across
// the page, and a third column of `short_lines` lines of `short_items` items
// each at the top of the columns (392..542), a footnote across the bottom.
std::vector<common::TextItem> short_third_column(std::size_t short_lines, std::size_t short_items) {
  std::vector<common::TextItem> items;
  items.push_back(word(std::string(94, 'T'), 72, 760));
  add_column(items, 72, 700, 30, 12, "A", 1, 30);
  add_column(items, 232, 700, 30, 12, "B", 1, 30);
  for (std::size_t l = 0; l < short_lines; ++l) {
    const float y = 700.0f - 12.0f * static_cast<float>(l);
    // One line as `short_items` words 10 apart, together 150 wide.
    const std::size_t chars = (30 - 2 * (short_items - 1)) / short_items;
    for (std::size_t k = 0; k < short_items; ++k)
      items.push_back(word(std::string(chars, 'c'), 392.0f + static_cast<float>(k) * (5.0f * chars + 10.0f), y));
  }
  items.push_back(word(std::string(94, 'F'), 72, 300));
  return items;
}

TEST(DetectColumns, AClearGutterBesideAShortColumnSplitsWhateverItsItemCount) {
  // The third column's valley fails on counts (one to six items) or on the
  // height its sides share, yet no item crosses it at the short column's
  // rows: the title and the footnote across the page do not count.
  for (const auto& [lines, per_line] : {std::pair{1u, 1u}, {2u, 1u}, {2u, 3u}, {6u, 1u}}) {
    const auto cols = detect_columns(short_third_column(lines, per_line), 1, true);
    ASSERT_EQ(cols.size(), 3u) << lines << "x" << per_line;
    EXPECT_NEAR(cols[0].second, 227.0f, 2.0f) << lines << "x" << per_line;
    // At the white between the columns, not inside the short column's own
    // low stretch (which runs on to the page's right edge).
    EXPECT_NEAR(cols[1].second, 387.0f, 2.0f) << lines << "x" << per_line;
  }
  // A word crossing the gutter at the short column's rows: no third column.
  auto crossed = short_third_column(2, 1);
  crossed.push_back(word("crossing", 370, 688));
  EXPECT_EQ(detect_columns(crossed, 1, true).size(), 2u);
}

TEST(DetectColumns, WhiteBetweenTheWordsOfAShortColumnIsNoGutter) {
  // Three columns; the third (392..) holds five lines, the first two ending
  // in a word 20 past the others' right edge (452). The white before those
  // words is clear at their rows, but the strip it would leave is far
  // narrower than a column.
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 30, 12, "A", 1, 30);
  add_column(items, 232, 700, 30, 12, "B", 1, 30);
  add_column(items, 392, 700, 5, 12, "C", 1, 12);
  for (int l = 0; l < 2; ++l) items.push_back(word("dddddddd", 472, 700.0f - 12.0f * static_cast<float>(l)));
  const auto cols = detect_columns(items, 1, true);
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_NEAR(cols[1].second, 387.0f, 2.0f);
  EXPECT_EQ(cols[2].second, 512.0f);
}

// A justified column of 40 rows (72..272) beside `right`.
std::vector<common::TextItem> justified_beside(const std::vector<common::TextItem>& right, float left_end = 272) {
  unsigned seed = 17;
  std::vector<common::TextItem> items;
  for (int r = 0; r < 40; ++r) steady::justified_row(items, 72, left_end, 700.0f - 12.0f * static_cast<float>(r), seed);
  items.insert(items.end(), right.begin(), right.end());
  return items;
}

TEST(DetectColumns, ANarrowStripKeepsOnlyARealGutter) {
  // A short right column (282..482) of eight stretched lines, each word its
  // own item, above a chart's labels and its caption. The spaces of most
  // lines fall at the same x, and the words of the others run across them:
  // low stretches whose sides share the column's height, yet the strips
  // they leave are word spaces.
  std::vector<common::TextItem> stretched;
  const std::vector<const char*> lined_up = {"aaaaaa", "bbbbb", "ccccccc", "dddddd", "eeeeeeee"};
  const std::vector<const char*> across = {"aaaaaaaaa", "bbbbbbbbbbbbb", "cccccc", "dddddd"};
  for (int r = 0; r < 8; ++r) {
    const float y = 700.0f - 12.0f * static_cast<float>(r);
    float x = 282;
    for (const char* w : r % 3 == 1 ? across : lined_up) {
      stretched.push_back(word(w, x, y));
      x += stretched.back().width + 10;
    }
  }
  for (int r = 0; r < 6; ++r) stretched.push_back(word(std::to_string(10 * r), 284, 560.0f - 24.0f * static_cast<float>(r)));
  for (const float x : {300.0f, 380.0f, 455.0f}) stretched.push_back(word("Label", x, 430));
  stretched.push_back(word("Figure 1: the caption of the chart", 300, 410));
  const auto stretched_cols = detect_columns(justified_beside(stretched), 1, true);
  ASSERT_EQ(stretched_cols.size(), 2u);
  EXPECT_NEAR(stretched_cols[0].second, 277.0f, 2.0f);

  // Side notes (420..) beside a body column (72..402) on a few of its rows,
  // under a running head and over a foot line whose pieces run across the
  // white before the notes: a real gutter all the same.
  std::vector<common::TextItem> notes = {word("Journal", 72, 760), word("Vol. 85 No. 152 Thursday", 300, 760),
                                         word("Draft", 72, 120), word("of the sixth of August", 330, 120)};
  for (int r = 0; r < 40; r += 10)
    for (int l = 0; l < 3; ++l) {
      const float y = 700.0f - 12.0f * static_cast<float>(r + l);
      notes.push_back(word("note", 420, y));
      notes.push_back(word("text", 443, y));
    }
  const auto noted = detect_columns(justified_beside(notes, 402), 1, true);
  ASSERT_EQ(noted.size(), 2u);
  EXPECT_GT(noted[0].second, 402.0f);
  EXPECT_LT(noted[0].second, 420.0f);
}

TEST(DetectColumns, AFiguresLabelsDoNotSetAShortColumnsLineSpacing) {
  // Four lines at the top of the right column, half a line off the left
  // column's rows, above a chart of many small labels and its caption: the
  // sides share too little height, and the short column's lines stand
  // beside the left column's by the text's own spacing, not the labels'.
  std::vector<common::TextItem> right;
  add_column(right, 312, 706, 4, 12.7f, "R");
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      right.push_back(word(std::to_string(10 * r + c), 330.0f + 60.0f * static_cast<float>(c),
                           640.0f - 20.0f * static_cast<float>(r), 1, 5));
  right.push_back(word("Figure 1: the caption of the chart", 312, 540));
  std::vector<common::TextItem> items = {word(std::string(80, 'T'), 92, 760)};
  add_column(items, 72, 700, 50, 12.7f, "L");
  items.insert(items.end(), right.begin(), right.end());
  const auto cols = detect_columns(items, 1, true);
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_GT(cols[0].second, 272.0f);
  EXPECT_LT(cols[0].second, 312.0f);
}

TEST(SteadyGutter, ShortValuesBesideTheirNamesAreNoColumn) {
  // A price list under a title: a name on the left, its price at the right
  // margin of the same row, thirty rows. The names run full, the prices
  // do not: no short column beside a long one.
  std::vector<common::TextItem> prices;
  unsigned seed = 9;
  steady::justified_row(prices, 72, 482, 740, seed);
  for (int r = 0; r < 30; ++r) {
    const float y = 700.0f - 12.0f * static_cast<float>(r);
    steady::justified_row(prices, 72, 200.0f + 4.0f * static_cast<float>(r % 9), y, seed);
    prices.push_back(word("10 EUR", 452, y));
  }
  ItemRefs refs;
  for (const auto& it : prices) refs.push_back(&it);
  EXPECT_FALSE(steady_gutter_columns(refs, 72, 482, 1));
}

}  // namespace
}  // namespace folioscan::layout

namespace folioscan::layout {
namespace {

// A left column of 30 lines (72..272) under a running head and a title
// across the page, and beside it `right` on the right (312..512).
std::vector<common::TextItem> column_beside(const std::vector<common::TextItem>& right) {
  std::vector<common::TextItem> items = {word("Running head", 72, 780), word(std::string(80, 'T'), 92, 740)};
  add_column(items, 72, 700, 30, 12, "L");
  items.insert(items.end(), right.begin(), right.end());
  return items;
}

bool inside(const std::vector<ColumnSpan>& cols, float lo, float hi) {
  return cols.size() == 2 && cols[0].second > lo && cols[0].second < hi;
}

TEST(DetectColumns, AShortColumnIsPartedAtTheWhiteOfItsGutter) {
  // Two lines at the top of the right column and a footnote at its foot:
  // the low stretch runs from the left column's edge to the page's, and its
  // centre lies inside the right column.
  std::vector<common::TextItem> sparse;
  add_column(sparse, 312, 700, 2, 12, "R");
  sparse.push_back(word(std::string(40, 'f'), 312, 360));
  EXPECT_TRUE(inside(detect_columns(column_beside(sparse), 1, true), 272, 312));

  // A contents list beside a long column: its page numbers (262..272)
  // stand apart from the entries, yet the gutter is past them.
  std::vector<common::TextItem> contents = {word("Running head", 72, 780), word(std::string(80, 'T'), 92, 740)};
  for (int r = 0; r < 4; ++r) {
    const float y = 700.0f - 12.0f * static_cast<float>(r);
    contents.push_back(word(std::string(24 - 3 * r, 'e'), 72, y));
    contents.push_back(word("1" + std::to_string(r), 262, y));
  }
  add_column(contents, 312, 700, 30, 12, "R");
  EXPECT_TRUE(inside(detect_columns(contents, 1, true), 272, 312));
}

// A contents list at the top of the left column (72..272) under a title
// over both columns, its heading on the baseline of the right column's
// first heading, beside a full right column at `right_x`; its second entry
// (a subsection) may run on in leader dots.
struct ContentsPage {
  const char* name;
  float title_x;
  std::size_t title_chars;  // wide titles take no part in the histogram
  std::size_t entry_chars;
  bool leader_dots;
  float right_x;
};

std::vector<common::TextItem> contents_page(const ContentsPage& c) {
  std::vector<common::TextItem> items = {word(std::string(c.title_chars, 'T'), c.title_x, 740),
                                         word("Contents", 72, 712), word("Heading", c.right_x, 712)};
  for (int r = 0; r < 3; ++r) {
    const float y = 700.0f - 12.0f * static_cast<float>(r);
    items.push_back(word(std::string(c.entry_chars, 'e'), 72, y));
    if (c.leader_dots && r == 1)
      for (float x = 75.0f + testing::kCharWidth * static_cast<float>(c.entry_chars); x < 258; x += 7.2f) {
        items.push_back(word(".", x, y));
        items.back().width = 2.5f;
      }
    items.push_back(word(std::to_string(r + 1), 267, y));
  }
  add_column(items, c.right_x, 700, 30, 12, "R");
  return items;
}

TEST(DetectColumns, AContentsListBesideALongColumnIsPartedAtTheGutter) {
  const ContentsPage pages[] = {
      // The gutter's white is lifted by the title across it; the white
      // between the leader dots is lower but narrower than a gutter.
      {"leader dots under a title across the gutter", 202, 36, 8, true, 312},
      // The white between short entries and their numbers is wider than
      // the gutter, and lower where the title crosses the gutter.
      {"short entries under a title across the gutter", 202, 36, 2, false, 312},
      // A title over the whole page leaves the gutter as white as the space
      // before the numbers: a second white run is no ragged fringe.
      {"short entries under a title over the page", 80, 80, 2, false, 312},
      // A narrow gutter beside wide white before the numbers: a boundary
      // there would leave the numbers to a column much wider than the other.
      {"a narrow gutter", 202, 36, 6, false, 284},
  };
  for (const ContentsPage& c : pages) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(inside(detect_columns(contents_page(c), 1, true), 272, c.right_x));
  }
}

TEST(DetectColumns, WhatStandsAboveOneColumnIsNoColumn) {
  // A column of the left third under a title centred over the page and a
  // running head: the title has no line of the column beside it.
  std::vector<common::TextItem> items = {word("Running head", 72, 780), word("A title of the page", 240, 740)};
  add_column(items, 72, 700, 30, 12, "L", 1, 30);
  EXPECT_EQ(detect_columns(items, 1, true).size(), 1u);
}

// A questionnaire: a centred title over answers that start with a box, and
// two wide lines of prose between them.
std::vector<common::TextItem> questionnaire() {
  std::vector<common::TextItem> items = {word("A Questionnaire Title", 250, 717), word("Over and also then.", 57, 687)};
  for (int r = 0; r < 14; ++r) {
    const float y = 664.0f - 20.0f * static_cast<float>(r);
    items.push_back(word("\u2610", 57, y));
    items.push_back(word(std::string(static_cast<std::size_t>(18 + r % 4 * 4), 'a'), 75, y));
  }
  items.push_back(word(std::string(82, 'p'), 57, 607));
  items.push_back(word(std::string(99, 'w'), 57, 487));
  return items;
}

TEST(DetectColumns, ASideOfLinesThatCrossTheValleyIsNoColumn) {
  // Right of the answers' short lines stand the title and, by their
  // middles, the two wide lines that run across the white: no column.
  EXPECT_EQ(detect_columns(questionnaire(), 1, false).size(), 1u);
  // Beside a column of its own lines, lines across still leave it one.
  std::vector<common::TextItem> page = two_columns();
  page.push_back(word(std::string(88, 'w'), 72, 730));
  page.push_back(word(std::string(88, 'w'), 90, 718));
  ASSERT_EQ(detect_columns(page, 1, false).size(), 2u);
}

TEST(ClearGutter, TheRestOfALineCrossingTheWhiteIsNoColumn) {
  // A listing's short lines (57..157 to 257) among justified lines across
  // the page; the first justified line is set as two items at a wide
  // sentence space (57..317, 328..538).
  std::vector<common::TextItem> items = {word(std::string(52, 'a'), 57, 746), word(std::string(42, 'b'), 328, 746),
                                         word(std::string(96, 'c'), 57, 734), word(std::string(92, 'd'), 57, 722)};
  for (int l = 0; l < 30; ++l)
    items.push_back(word(std::string(static_cast<std::size_t>(20 + l * 7 % 21), 'k'), 57, 700.0f - 12.0f * static_cast<float>(l)));
  items.push_back(word(std::string(96, 'g'), 57, 308));
  const ClearGutterNeeds needs{kMinLargerSide, false};
  auto refs = [](const std::vector<common::TextItem>& v) {
    ItemRefs r;
    for (const auto& it : v) r.push_back(&it);
    return r;
  };
  // One rest beside the listing reads as a short column of one row.
  EXPECT_TRUE(clear_gutter_at(refs(items), 322, needs));
  // A justified line among the listing's, set as two items, the first
  // across the white (57..347, 354..539): the white is the spaces of rows.
  items.push_back(word(std::string(58, 'e'), 57, 502));
  items.push_back(word(std::string(37, 'f'), 354, 502));
  EXPECT_FALSE(clear_gutter_at(refs(items), 322, needs));
}

TEST(DetectLayoutColumns, APageOfFewItemsIsPartedByAClearGutter) {
  // What a table left of its page: a running head, four lines in each
  // column and the table's caption across the gutter below them.
  std::vector<common::TextItem> page = {word("Draft", 72, 780)};
  add_column(page, 72, 740, 4, 12, "L");
  add_column(page, 312, 740, 4, 12, "R");
  page.push_back(word("Table 1: a caption across", 220, 680));
  EXPECT_EQ(detect_columns(page, 1, false).size(), 1u) << "too few items for the histogram's tests";
  EXPECT_TRUE(inside(detect_layout_columns(page, 1, false), 272, 312));
  // Three items, or one line on each side, are no columns.
  std::vector<common::TextItem> few = {word("Draft", 72, 780), word(std::string(40, 'l'), 72, 740),
                                       word(std::string(40, 'r'), 312, 740)};
  EXPECT_EQ(detect_layout_columns(few, 1, false).size(), 1u);

  // Pages of few items that white parts without columns: a small table of
  // labels and figures; a row of links above lines that run across the
  // white; a heading over a table whose rows stand far below and above it.
  std::vector<common::TextItem> table = {word("Results of the survey", 72, 700), word("Yes", 200, 700),
                                         word("No Total", 330, 700), word("88", 200, 688),
                                         word("179 267", 330, 688), word("Question two of the survey", 72, 660)};
  std::vector<common::TextItem> links = {word("First Page Previous Page", 72, 760), word("Next Page Last Page", 330, 760),
                                         word("Open a file or make a blank one here", 72, 740),
                                         word("Online help for it all", 330, 740)};
  for (int r = 0; r < 4; ++r)
    links.push_back(word(r % 2 ? "Go to page two: the line tool" : "Go to page four: the tool for rectangles and squares",
                         72, 700.0f - 12.0f * static_cast<float>(r)));
  links.push_back(word("Go to page six: the shapes", 72, 640));
  std::vector<common::TextItem> heading = {word("Pesticides of the list", 100, 760),
                                           word("THRESHOLD FOR RELEASES", 330, 740),
                                           word("hexachlorocyclohexane compounds and isomers", 72, 700),
                                           word("Chlorinated organic substances", 100, 500),
                                           word("THRESHOLD FOR RELEASES", 330, 480)};
  for (const auto* page : {&table, &links, &heading})
    EXPECT_EQ(detect_layout_columns(*page, 1, false).size(), 1u) << page->front().text;
}

TEST(DetectColumns, AGutterOfAboutEightPointsBetweenBinsIsAValley) {
  // Lines that end and start inside the histogram's two-point bins leave
  // three whole white bins of a nine-point gutter: a short last page of two
  // columns under a running head, and a page of three columns.
  std::vector<common::TextItem> few = {word("Transactions", 72, 760)};
  add_column(few, 72.5f, 724, 7, 13.5f, "L");
  add_column(few, 281.5f, 724, 7, 13.5f, "R");
  EXPECT_TRUE(inside(detect_layout_columns(few, 1, false), 272.5f, 281.5f));
  std::vector<common::TextItem> three = {word("Section heading", 72, 760)};
  add_justified_columns(three, 72.5f, 159, 724, 13.5f, 8, 7);
  expect_parted_in_gutters(detect_columns(three, 1, true), 72.5f, 159);
}

// A line of `width` points at (x, y), one item.
common::TextItem line_item(float x, float y, float width) {
  common::TextItem it = word(std::string(static_cast<std::size_t>(width / testing::kCharWidth), 'w'), x, y);
  it.width = width;
  return it;
}

// One boundary inside each of the gutters, left to right.
void expect_parted_within(const std::vector<ColumnSpan>& cols, const std::vector<std::pair<float, float>>& gutters) {
  ASSERT_EQ(cols.size(), gutters.size() + 1);
  for (std::size_t k = 0; k < gutters.size(); ++k) {
    EXPECT_GT(cols[k].second, gutters[k].first) << k;
    EXPECT_LT(cols[k].second, gutters[k].second) << k;
  }
}

TEST(DetectColumns, OneGutterAPlainValleyTheOtherANarrowOne) {
  // Three columns 161 wide from 56, 8 and 9 points apart (217..225 and
  // 386..395), the third of two lines: the first gutter leaves three whole
  // white bins, the second four. The plain valley alone leaves the short
  // column's strip too narrow beside the two others taken as one, nine rows
  // are too few for a steady gutter, and a heading over the first gutter
  // leaves it no clear one.
  std::vector<common::TextItem> items = {line_item(150, 760, 150)};
  for (int r = 0; r < 9; ++r) items.push_back(line_item(56, 700.0f - 14.0f * static_cast<float>(r), 161));
  for (int r = 0; r < 9; ++r) items.push_back(line_item(225, 700.0f - 14.0f * static_cast<float>(r), 161));
  for (int r = 0; r < 2; ++r) items.push_back(line_item(395, 700.0f - 14.0f * static_cast<float>(r), 161));
  expect_parted_within(detect_columns(items, 1, true), {{217, 225}, {386, 395}});
}

TEST(DetectColumns, ATitleAndACaptionAcrossShortColumnsLeaveTheirGutters) {
  // Three columns of eight lines (72..222, 232..382, 392..542) under a
  // title and over a caption, each across both gutters: on a histogram ten
  // rows high the two lines make the gutters as covered as the low bins may
  // be, and the rows are too few for a steady gutter.
  std::vector<common::TextItem> page = {line_item(200, 760, 210)};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 8; ++r)
      page.push_back(line_item(72.0f + 160.0f * static_cast<float>(c), 720.0f - 14.0f * static_cast<float>(r), 150));
  page.push_back(line_item(200, 590, 210));
  expect_parted_within(detect_columns(page, 1, true), {{222, 232}, {382, 392}});
}

TEST(DetectLayoutColumns, ALabelStripBetweenTwoColumnsKeepsItsGutters) {
  // A reference list in two columns, each entry's label in a strip before
  // its text: the right column's labels stand on the left column's rows,
  // yet they belong to the text after them.
  std::vector<common::TextItem> refs;
  for (int r = 0; r < 12; ++r) {
    const float y = 700.0f - 12.0f * static_cast<float>(r);
    refs.push_back(word("reference text of the left", 110, y));
    refs.push_back(word("[Ab12]", 306, y));
    refs.push_back(word("reference text of the right", 350, y));
  }
  const auto cols = detect_layout_columns(refs, 1, false);
  ASSERT_GE(cols.size(), 2u);
  EXPECT_GT(cols[0].second, 240.0f);
  EXPECT_LT(cols[0].second, 306.0f);
}

TEST(DetectLayoutColumns, ValuesBesideTheirNamesAreNoColumn) {
  // A price list: each name on the left with its price at the right margin
  // of the same row. Many rows pass the histogram's tests, few the clear
  // gutter's; both are read row by row.
  for (const int rows : {8, 30}) {
    std::vector<common::TextItem> prices;
    for (int r = 0; r < rows; ++r) {
      const float y = 700.0f - 14.0f * static_cast<float>(r);
      prices.push_back(word("Domaine de Montvac Melodine " + std::to_string(2000 + r), 72, y));
      prices.push_back(word("10 EUR", 460, y));
    }
    EXPECT_EQ(detect_layout_columns(prices, 1, false).size(), 1u) << rows;
  }
}

}  // namespace
}  // namespace folioscan::layout

namespace folioscan::layout {
namespace {

TEST(DetectColumns, WholeLinesAmongTheRowsOfBothSidesAreNoGutter) {
  // Rows from 57 to 555 drawn from a pattern: W a line across the page in
  // one item (a justified page's lines set as whole items), S a line parted
  // at a space at 250..262, P a paragraph's short last line, H a short
  // heading. Only a page of parted rows is two columns.
  struct Case {
    const char* rows;
    std::size_t columns;
  };
  for (const Case& c : {Case{"HWWSWPHSWWSPWWSWPSHWWSWP", 1}, Case{"HWSWPWSWWPHWSWSPWWSP", 1},
                        Case{"SSSSSSSSSSSSSSSSSSSSSSSS", 2}}) {
    std::vector<common::TextItem> page;
    float y = 720;
    for (const char* r = c.rows; *r; ++r, y -= 12) {
      if (*r == 'W') page.push_back(line_item(57, y, 498));
      if (*r == 'P') page.push_back(line_item(57, y, 120.0f + 15.0f * static_cast<float>((r - c.rows) % 5)));
      if (*r == 'H') page.push_back(line_item(57, y, 90));
      if (*r == 'S') {
        page.push_back(line_item(57, y, 193));
        page.push_back(line_item(262, y, 293));
      }
    }
    EXPECT_EQ(detect_columns(page, 1, false).size(), c.columns) << c.rows;
  }
}

}  // namespace
}  // namespace folioscan::layout

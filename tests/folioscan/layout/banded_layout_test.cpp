// The banded page layout on built pages: page order, page-number stripping,
// the right-to-left verdict, image-anchored regions, y-bands, and the two
// image flows that decide a region graph.
#include "folioscan/layout/banded_layout.h"

#include <gtest/gtest.h>

#include "folioscan/layout/image_flow.h"
#include "folioscan/layout/layout_items.h"
#include "folioscan/layout/y_bands.h"

namespace folioscan::layout {
namespace {

using testing::add_column;
using testing::line_texts;
using testing::word;

const std::string kAlef = "\xD7\x90", kAin = "\xD8\xB9";

ItemRefs refs(const std::vector<common::TextItem>& items) {
  ItemRefs out;
  for (const auto& it : items) out.push_back(&it);
  return out;
}

std::size_t position(const std::vector<std::string>& texts, const std::string& prefix) {
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (texts[i].rfind(prefix, 0) == 0) return i;
  return texts.size();
}

TEST(BandedLayout, PagesInAscendingOrder) {
  EXPECT_TRUE(group_banded_layout({}, {}, {}, {}, {}, true).empty());
  std::vector<common::TextItem> items = {word("three", 10, 500, 3), word("one", 10, 500, 1), word("three b", 10, 480, 3),
                                 word("two", 10, 500, 2)};
  const auto lines = group_banded_layout(items, {{2, 0.3f}}, {}, {}, {}, false);
  EXPECT_EQ(line_texts(lines), (std::vector<std::string>{"one", "two", "three", "three b"}));
  EXPECT_EQ(lines[0].word_gap_ratio, kDefaultPageWordGapRatio);
  EXPECT_EQ(lines[1].word_gap_ratio, 0.3f);
}

TEST(BandedLayout, StrippingRemovesWholePages) {
  std::vector<common::TextItem> items = {word("body", 10, 500, 1), word("2", 300, 40, 2), word("1", 300, 40, 1)};
  EXPECT_EQ(line_texts(run_banded_layout_stripped(items, {}, {})), (std::vector<std::string>{"body"}));
  EXPECT_EQ(run_banded_layout(items, {}, {}, {}).size(), 3u);
}

TEST(BandedLayout, RightToLeftDominance) {
  struct Case {
    std::string text;
    bool want;
  };
  for (const Case& c : {Case{"\xE4\xB8\xAD\xE6\x96\x87 12", false}, Case{kAlef, true},
                        Case{kAin + kAin + kAin + "abc", false}, Case{kAlef + "\xCC\x81\xCC\x81", true},
                        Case{kAlef + "ab", false}}) {
    EXPECT_EQ(is_rtl_dominant({word(c.text, 0, 0)}), c.want) << c.text;
  }
  EXPECT_TRUE(is_rtl_dominant({word("a", 0, 0)}, {word(kAlef + kAlef, 0, 0)}));
}

TEST(BandedLayout, ImageAnchoredRegions) {
  std::vector<common::TextItem> items = {word("above", 100, 500), word("below", 100, 100), word("on top", 100, 400),
                                 word("at split", 295, 300), word("left", 100, 300)};
  // "at split" is 40 wide: its centre is exactly 315.
  auto nodes = split_image_anchored_regions(items, 315, 200, 400);
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0].kind, RegionKind::FullWidth);
  EXPECT_EQ(nodes[0].items[0].text, "above");
  EXPECT_EQ(nodes[1].items.size(), 2u) << "a baseline equal to top is in a column";
  EXPECT_EQ(nodes[2].items[0].text, "at split");
  EXPECT_EQ(nodes[3].items[0].text, "below");
  EXPECT_STREQ(region_kind_name(nodes[1].kind), "Column");
  // Right-to-left columns: the right one first; empty regions left out.
  nodes = split_image_anchored_regions({word(kAlef + kAlef + "L", 100, 300), word(kAlef + kAlef + "R", 400, 300)},
                                       315, 200, 400);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].items[0].text, kAlef + kAlef + "R");
}

// A one-column title block above two columns of 30 lines each.
std::vector<common::TextItem> fixed_title_over_columns() {
  std::vector<common::TextItem> items;
  add_column(items, 150, 760, 3, 14, "T", 1, 40);
  add_column(items, 72, 680, 30, 12, "L");
  add_column(items, 312, 680, 30, 12, "R");
  return items;
}

// Two columns of 20 lines from 700 down, two more from `second_top` down.
std::vector<common::TextItem> two_blocks(float second_top) {
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 20, 12, "L");
  add_column(items, 312, 700, 20, 12, "R");
  add_column(items, 72, second_top, 20, 12, "l");
  add_column(items, 312, second_top, 20, 12, "r");
  return items;
}

TEST(YBands, TitleBlockAboveTwoColumns) {
  const auto items = fixed_title_over_columns();
  const auto lines = layout_y_bands(1, items, refs(items), {{72, 512}}, 0.1f, false);
  ASSERT_TRUE(lines);
  const auto texts = line_texts(*lines);
  ASSERT_EQ(texts.size(), 63u);
  EXPECT_EQ(position(texts, "T2"), 2u);
  EXPECT_EQ(position(texts, "L29"), 32u);
  EXPECT_EQ(position(texts, "R0"), 33u);
  // Through the banded layout the page takes the same road.
  EXPECT_EQ(line_texts(group_banded_layout(items, {}, {}, {}, {}, false)), texts);
}

TEST(YBands, Declines) {
  // Nine narrow items.
  std::vector<common::TextItem> few;
  add_column(few, 72, 700, 9, 30, "a");
  EXPECT_FALSE(layout_y_bands(1, few, refs(few), {}, 0.1f, false));
  // No gap to cut at.
  std::vector<common::TextItem> even;
  add_column(even, 72, 700, 40, 12, "e");
  EXPECT_FALSE(layout_y_bands(1, even, refs(even), {}, 0.1f, false));
  // A NaN y anywhere on the page.
  auto items = fixed_title_over_columns();
  auto with_nan = items;
  with_nan.push_back(word("x", 10, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(layout_y_bands(1, with_nan, refs(items), {{72, 512}}, 0.1f, false));
  // The page already has the two columns that the bands show, parted by
  // a white stretch of under four lines.
  EXPECT_FALSE(layout_y_bands(1, two_blocks(430), refs(two_blocks(430)), {{72, 292}, {292, 512}}, 0.1f, false));
}

TEST(YBands, ColumnsInterruptedAcrossThePageAreReadBlockByBlock) {
  struct Case {
    const char* name;
    std::vector<common::TextItem> items;
    bool floats_only;
  };
  auto captioned = two_blocks(400);
  captioned.push_back(word("Table 1: a caption set across the gutter", 150, 440));
  const std::vector<Case> cases = {
      {"the room of a float", two_blocks(392), false},
      {"the room of a float on a page with tables", two_blocks(392), true},
      {"a caption across the gutter", captioned, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = layout_y_bands(1, c.items, refs(c.items), {{72, 292}, {292, 512}}, 0.1f, false, c.floats_only);
    ASSERT_TRUE(lines);
    const auto texts = line_texts(*lines);
    EXPECT_LT(position(texts, "L19"), position(texts, "R0"));
    EXPECT_LT(position(texts, "R19"), position(texts, "l0"));
    EXPECT_LT(position(texts, "l19"), position(texts, "r0"));
  }
  // Without a float's room a page with tables is not banded.
  auto near = two_blocks(430);
  EXPECT_FALSE(layout_y_bands(1, near, refs(near), {{72, 292}, {292, 512}}, 0.1f, false, true));
}

TEST(YBands, TextBelowAFloatUnderBalancedColumnsFollowsThem) {
  // Two columns ending together, the room of a table across the page, and
  // the text's last two lines in the first column below it: they follow both
  // columns. The footnotes under a short page's columns stay last too.
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 20, 12, "L");
  add_column(items, 312, 700, 20, 12, "R");
  add_column(items, 72, 350, 2, 12, "N");
  for (const bool floats_only : {false, true}) {
    SCOPED_TRACE(floats_only);
    const auto lines = layout_y_bands(1, items, refs(items), {{72, 292}, {292, 512}}, 0.1f, false, floats_only);
    ASSERT_TRUE(lines);
    const auto texts = line_texts(*lines);
    ASSERT_EQ(texts.size(), 42u);
    EXPECT_EQ(position(texts, "L19"), 19u);
    EXPECT_EQ(position(texts, "R19"), 39u);
    EXPECT_EQ(position(texts, "N0"), 40u);
  }
  // Columns filled in turn leave the text after a float across the page
  // (its caption across the gutter) in the first column however long it is,
  // the second white beside it. Without such a caption the white is no sign
  // of a float across the page: a short second column beside a table set in
  // the first leaves the same white, and the lines below go on with the
  // first column, as they do under columns that end apart.
  struct Case {
    const char* name;
    std::size_t right_lines, lines_below;
    bool caption, follow;
  };
  for (const Case& c : {Case{"twelve lines below a captioned float", 20, 12, true, true},
                        Case{"twelve lines below white alone", 20, 12, false, false},
                        Case{"columns ending apart", 12, 2, true, false}}) {
    SCOPED_TRACE(c.name);
    std::vector<common::TextItem> page;
    add_column(page, 72, 700, 20, 12, "L");
    add_column(page, 312, 700, c.right_lines, 12, "R");
    if (c.caption) page.push_back(word("Table 1: a caption set across the gutter", 150, 366));
    add_column(page, 72, 350, c.lines_below, 12, "N");
    const auto texts = line_texts(group_banded_layout(page, {}, {}, {}, {}, false));
    if (c.follow) EXPECT_GT(position(texts, "N0"), position(texts, "R19"));
    else EXPECT_LT(position(texts, "N1"), position(texts, "R0"));
  }
}

// The y-band layout of a page of columns L and R (20 lines each) over a
// figure's caption "Figure 1": both columns are read, then the caption.
std::vector<std::string> two_column_band_texts(const std::vector<common::TextItem>& items) {
  const auto lines = layout_y_bands(1, items, refs(items), {{72, 292}, {292, 512}}, 0.1f, false);
  EXPECT_TRUE(lines);
  if (!lines) return {};
  const auto texts = line_texts(*lines);
  EXPECT_EQ(position(texts, "R0"), 20u);
  EXPECT_LT(position(texts, "R19"), position(texts, "Figure 1"));
  return texts;
}

TEST(YBands, ColumnsOnOffsetRowsEndTogetherAboveTheirCaption) {
  // The rows of the two columns stand half a line apart (the page's leading
  // is half theirs), a caption across the gutter just under them, then the
  // room of a table, its caption and the last lines in both columns: the
  // columns end together by their own spacing, the caption aside, and
  // every band below the room is read down the columns.
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 20, 12, "L");
  add_column(items, 312, 694, 20, 12, "R");
  items.push_back(word("Figure 1: a caption set across the gutter", 150, 452));
  items.push_back(word("Table 1: a caption set across the gutter", 150, 380));
  add_column(items, 72, 350, 2, 12, "N");
  add_column(items, 312, 350, 1, 12, "M");
  const auto texts = two_column_band_texts(items);
  EXPECT_LT(position(texts, "Table 1"), position(texts, "N0"));
  const std::size_t n0 = position(texts, "N0");
  ASSERT_LT(n0 + 2, texts.size());
  EXPECT_EQ(texts[n0 + 1].substr(0, 2), "N1");
  EXPECT_EQ(texts[n0 + 2].substr(0, 2), "M0");
}

TEST(YBands, AFiguresLabelsBetweenTheColumnsAndTheTextBelowAreItsRoom) {
  // A chart across the page under two columns that end together: its axis
  // labels in small type and its caption across the gutter fill the room
  // with bands of their own; the text below in the first column follows
  // both columns, then comes after the labels.
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 20, 12, "L");
  add_column(items, 312, 700, 20, 12, "R");
  for (int i = 0; i < 4; ++i) items.push_back(word(std::to_string(30 - 10 * i), 200, 450 - 26.0f * i, 1, 5));
  for (int i = 0; i < 3; ++i) items.push_back(word(std::to_string(1995 + 10 * i), 220 + 60.0f * i, 350, 1, 5));
  items.push_back(word("Figure 1: a caption across the gutter", 200, 330));
  add_column(items, 72, 300, 8, 12, "N");
  const auto texts = two_column_band_texts(items);
  EXPECT_LT(position(texts, "Figure 1"), position(texts, "N0"));
  EXPECT_EQ(position(texts, "N7"), texts.size() - 1);
}

TEST(YBands, TheLastLinesBelowAFloatAreReadAsColumns) {
  // Balanced below the float too: two lines in the first column, one in
  // the second, on one row grid. They are read down the columns, not by rows.
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 20, 12, "L");
  add_column(items, 312, 700, 20, 12, "R");
  add_column(items, 72, 350, 2, 12, "N");
  add_column(items, 312, 350, 1, 12, "M");
  const auto lines = layout_y_bands(1, items, refs(items), {{72, 292}, {292, 512}}, 0.1f, false);
  ASSERT_TRUE(lines);
  const auto texts = line_texts(*lines);
  ASSERT_EQ(texts.size(), 43u);
  EXPECT_EQ(position(texts, "N0"), 40u);
  EXPECT_EQ(position(texts, "N1"), 41u);
  EXPECT_EQ(position(texts, "M0"), 42u);
}

TEST(YBands, ABandOfFewItemsAtThePagesGutterIsReadByColumns) {
  // A heading and two list lines at the top of the left column beside the
  // right column's first three lines (the rest of that column's room a
  // float's, its items gone to a table), then both columns, the room of a
  // float across the page and both columns again. The first band is too
  // short for the histogram's tests, yet its gutter is the page's: it is
  // read with the columns below it, not row by row.
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 3, 12, "H");
  add_column(items, 312, 700, 3, 12, "R");
  add_column(items, 72, 640, 20, 12, "L");
  add_column(items, 312, 640, 20, 12, "M");
  add_column(items, 72, 300, 10, 12, "l");
  add_column(items, 312, 300, 10, 12, "r");
  const auto lines = layout_y_bands(1, items, refs(items), {{72, 292}, {292, 512}}, 0.1f, false);
  ASSERT_TRUE(lines);
  const auto texts = line_texts(*lines);
  EXPECT_EQ(position(texts, "H2") + 1, position(texts, "L0"));
  EXPECT_EQ(position(texts, "L19") + 1, position(texts, "R0"));
  EXPECT_EQ(position(texts, "R2") + 1, position(texts, "M0"));
  EXPECT_LT(position(texts, "M19"), position(texts, "l0"));

  // A short right column ending above the room of a table in the left
  // column, footnotes at the foot of both: the band of few items above is
  // too short to tell a float's room across the page, so the columns run
  // down the whole page.
  std::vector<common::TextItem> page;
  add_column(page, 72, 700, 3, 12, "H");
  add_column(page, 312, 700, 5, 12, "R");
  add_column(page, 72, 540, 30, 12, "L");
  add_column(page, 72, 170, 2, 12, "N");
  add_column(page, 312, 170, 2, 12, "F");
  const auto down = line_texts(group_banded_layout(page, {}, {}, {}, {}, false));
  EXPECT_EQ(position(down, "H2") + 1, position(down, "L0"));
  EXPECT_LT(position(down, "L29"), position(down, "R0"));
}

TEST(YBands, AFigureAcrossThreeColumnsCaptionedInTheMiddleOneCutsThem) {
  // Three columns of eight lines over a chart across the page: its small
  // labels, a row of them over its caption set in the columns' type inside
  // the middle column, then three columns again. The columns above are read
  // before those below.
  std::vector<common::TextItem> items;
  const char* above[] = {"A", "B", "C"};
  const char* below[] = {"a", "b", "c"};
  for (int c = 0; c < 3; ++c) {
    add_column(items, 72.0f + 160.0f * static_cast<float>(c), 700, 8, 12, above[c], 1, 30);
    add_column(items, 72.0f + 160.0f * static_cast<float>(c), 450, 20, 12, below[c], 1, 30);
  }
  for (int i = 0; i < 4; ++i) items.push_back(word(std::to_string(50 - 10 * i), 200, 590 - 24.0f * i, 1, 5));
  items.push_back(word("1990", 210, 494, 1, 5));
  items.push_back(word("Cohort", 300, 494, 1, 5));
  items.push_back(word("2000", 440, 494, 1, 5));
  items.push_back(word("Figure 1: a caption", 260, 484));
  const auto texts = line_texts(group_banded_layout(items, {}, {}, {}, {}, false));
  EXPECT_EQ(position(texts, "A7") + 1, position(texts, "B0"));
  EXPECT_EQ(position(texts, "B7") + 1, position(texts, "C0"));
  EXPECT_LT(position(texts, "C7"), position(texts, "Figure 1"));
  EXPECT_LT(position(texts, "Figure 1"), position(texts, "a0"));
  EXPECT_EQ(position(texts, "a19") + 1, position(texts, "b0"));
}

TEST(YBands, AFiguresLabelsCloserThanACutAreABandOfTheirOwn) {
  // Three columns of eight lines over a chart across the page whose axis
  // values, in small type, stand closer than a band cut, its caption and the
  // columns below each less than a cut away: the labels, running over the
  // gutters, are parted from the text by the white around them, and the
  // columns above are read before those below.
  std::vector<common::TextItem> items;
  const char* above[] = {"A", "B", "C"};
  const char* below[] = {"a", "b", "c"};
  for (int c = 0; c < 3; ++c) {
    add_column(items, 72.0f + 160.0f * static_cast<float>(c), 700, 8, 12, above[c], 1, 30);
    add_column(items, 72.0f + 160.0f * static_cast<float>(c), 490, 12, 12, below[c], 1, 30);
  }
  for (int i = 0; i < 5; ++i) items.push_back(word(std::to_string(50 - 10 * i), 210, 600 - 12.0f * i, 1, 5));
  for (int i = 0; i < 4; ++i) items.push_back(word(std::to_string(1990 + 5 * i), 215 + 70.0f * i, 528, 1, 5));
  items.push_back(word("Figure 1: a caption", 260, 508));
  const auto texts = line_texts(group_banded_layout(items, {}, {}, {}, {}, false));
  EXPECT_EQ(position(texts, "A7") + 1, position(texts, "B0"));
  EXPECT_EQ(position(texts, "B7") + 1, position(texts, "C0"));
  EXPECT_LT(position(texts, "C7"), position(texts, "a0"));
  EXPECT_EQ(position(texts, "a11") + 1, position(texts, "b0"));
  EXPECT_LT(position(texts, "b11"), position(texts, "c0"));

  // The same chart inside the first column, its values within that column,
  // the others short: the column runs on past its figure.
  std::vector<common::TextItem> inside;
  add_column(inside, 72, 700, 8, 12, "A", 1, 30);
  add_column(inside, 232, 700, 8, 12, "B", 1, 30);
  add_column(inside, 392, 700, 8, 12, "C", 1, 30);
  add_column(inside, 72, 490, 12, 12, "a", 1, 30);
  for (int i = 0; i < 5; ++i) inside.push_back(word(std::to_string(50 - 10 * i), 80, 600 - 12.0f * i, 1, 5));
  for (int i = 0; i < 4; ++i) inside.push_back(word(std::to_string(1990 + 5 * i), 90 + 35.0f * i, 528, 1, 5));
  inside.push_back(word("Figure 1", 120, 508));
  const auto down = line_texts(group_banded_layout(inside, {}, {}, {}, {}, false));
  EXPECT_LT(position(down, "a11"), position(down, "B0"));
}

TEST(YBands, NotesUnderAShortColumnDoNotMakeATablesRoomAFloatAcross) {
  // The left column runs on under the room of a table set in it (its items
  // gone to the table); the right column ends above the room, and its only
  // text below is a note in smaller type at its foot. The left column is
  // read whole before the right one.
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 20, 12, "L");
  add_column(items, 312, 700, 14, 12, "R");
  add_column(items, 72, 380, 12, 12, "l");
  items.push_back(word("1 A note set in smaller type", 312, 250, 1, 8));
  const auto texts = line_texts(group_banded_layout(items, {}, {}, {}, {}, false));
  EXPECT_EQ(position(texts, "L19") + 1, position(texts, "l0"));
  EXPECT_LT(position(texts, "l11"), position(texts, "R0"));
}

TEST(YBands, TablesInEachColumnAtOtherHeightsMakeNoFloatAcross) {
  // Each column is cut by its own table (its items gone to the table), the
  // left's lower than the right's: their rooms overlap into white across the
  // page, but the columns neither end nor start together around it, so each
  // column is read whole.
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 10, 12, "L");   // down to 592
  add_column(items, 72, 480, 15, 12, "l");   // table room 592..480
  add_column(items, 312, 700, 5, 12, "R");   // down to 652
  add_column(items, 312, 540, 20, 12, "r");  // table room 652..540
  const auto texts = line_texts(group_banded_layout(items, {}, {}, {}, {}, false));
  EXPECT_EQ(position(texts, "L9") + 1, position(texts, "l0"));
  EXPECT_EQ(position(texts, "l14") + 1, position(texts, "R0"));
  EXPECT_EQ(position(texts, "R4") + 1, position(texts, "r0"));
  // Rooms of one height in both columns are a float across the page.
  std::vector<common::TextItem> across;
  add_column(across, 72, 700, 10, 12, "L");
  add_column(across, 72, 540, 15, 12, "l");
  add_column(across, 312, 700, 10, 12, "R");
  add_column(across, 312, 540, 15, 12, "r");
  const auto banded = line_texts(group_banded_layout(across, {}, {}, {}, {}, false));
  EXPECT_LT(position(banded, "R9"), position(banded, "l0"));
}

TEST(ImageFlow, PairedImagesDownATwoColumnPage) {
  // Page 50..550 (W 500), split 300; three pictures 200 wide alternating
  // left, right, left, each 150 high and offset by 100.
  const std::vector<Box> images = {{60, 550, 260, 700}, {340, 450, 540, 600}, {60, 350, 260, 500}};
  auto page = [&](std::size_t right_rows) {
    std::vector<common::TextItem> items;
    add_column(items, 60, 340, 12, 14, "L", 1, 36);
    add_column(items, 340, 340, right_rows, 14, "R", 1, 36);
    items.push_back(word("x", 545, 700));
    return items;
  };
  const auto flow = reading_order::image_flow_split(page(5), images, true, 300);
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->split, 300);
  EXPECT_EQ(flow->top, 703);
  EXPECT_FALSE(reading_order::image_flow_split(page(8), images, true, 300)) << "rows 12 and 8";
  // Pictures painted more than once give the same answer.
  auto repeated = images;
  for (int k = 0; k < 50; ++k) repeated.push_back(images[k % 3]);
  const auto again = reading_order::image_flow_split(page(5), repeated, true, 300);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->bottom, flow->bottom);
  EXPECT_EQ(again->top, flow->top);
  EXPECT_FALSE(reading_order::image_flow_split(page(5), images, true, 220)) << "boundary at 34%";
  EXPECT_FALSE(reading_order::image_flow_split({}, images, true, 300));
  EXPECT_FALSE(reading_order::image_flow_split(page(5), {}, true, 300));
  // Side by side at one height: no staggered pair.
  const std::vector<Box> level = {{60, 550, 260, 700}, {340, 550, 540, 700}, {60, 150, 260, 300}};
  EXPECT_FALSE(reading_order::image_flow_split(page(5), level, true, 300));
}

TEST(ImageFlow, FullWidthPictureOverTwoColumns) {
  // Page 20..580 (W 560); a picture 500 x 480 with its bottom at 300.
  const std::vector<Box> image = {{40, 300, 540, 780}};
  auto page = [](float first_row_below) {
    std::vector<common::TextItem> items = {word("x", 20, 790), word("y", 575, 790)};
    for (int r = 0; r < 4; ++r) {
      const float y = 300 - first_row_below - 14.0f * r;
      items.push_back(word("some words of prose", 60, y));
      items.push_back(word("other words of prose", 320, y));
    }
    return items;
  };
  auto flow = reading_order::image_flow_split(page(77), image, false, 0);
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->split, 237.5f);
  EXPECT_EQ(flow->top, 226);
  EXPECT_FALSE(reading_order::image_flow_split(page(30), image, false, 0));
  EXPECT_FALSE(reading_order::image_flow_split(page(150), image, false, 0));
  const std::vector<Box> two = {{40, 300, 540, 780}, {40, 0, 540, 100}};
  EXPECT_FALSE(reading_order::image_flow_split(page(77), two, false, 0));
}

TEST(ImageFlow, ProseLikeText) {
  std::vector<common::TextItem> prose = {word("three words", 0, 0), word("here", 60, 0)};
  std::vector<common::TextItem> numbers = {word("12 34 56 78", 0, 0)};
  EXPECT_TRUE(reading_order::is_prose_like_text({&prose[0], &prose[1]}));
  EXPECT_FALSE(reading_order::is_prose_like_text({&numbers[0]}));
}

}  // namespace
}  // namespace folioscan::layout

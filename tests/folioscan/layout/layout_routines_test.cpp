// The layout stage's small tests and counts over items: margin page numbers,
// column sides, boxes, line pitch, the run of wide lines and the reading-order
// side test.
#include "folioscan/layout/layout_routines.h"

#include <gtest/gtest.h>

#include <limits>

#include "folioscan/extractor/test_items.h"
#include "folioscan/support/float_nan.h"

namespace folioscan::layout {
namespace {

using ::folioscan::testing::kNaN;

// The defaults put an item's centre at x + 5. A test that passes width 0 makes the routine
// estimate the width from the text and font size instead.
common::TextItem item(std::string text, float x, float y, float width = 10, float font_size = 10) {
  return testing::test_item(std::move(text), x, y, width, font_size);
}

TEST(LayoutRoutines, MarginPageNumbers) {
  struct Case {
    const char* text;
    float y;
    common::TextItemKind kind;
    std::optional<std::uint32_t> want;
  };
  // Both margins are strict: y 100 and y 720 already count as body, while 50 and 750 are margin. A
  // NaN y is not ruled out and still yields 12. Spaces around the number and leading zeros are
  // dropped, five digits are too many, and only ASCII digits count, unlike in
  // is_numeric_without_letters. Text and form fields qualify, a link does not.
  for (const Case& c : {Case{" 12 ", 50, common::TextItemKind::Text, 12}, Case{"0042", 750, common::TextItemKind::FormField, 42},
                        Case{"12", 400, common::TextItemKind::Text, std::nullopt}, Case{"12", 720, common::TextItemKind::Text, std::nullopt},
                        Case{"12", 100, common::TextItemKind::Text, std::nullopt}, Case{"12", kNaN, common::TextItemKind::Text, 12},
                        Case{"12345", 50, common::TextItemKind::Text, std::nullopt}, Case{"1a", 50, common::TextItemKind::Text, std::nullopt},
                        Case{"", 50, common::TextItemKind::Text, std::nullopt}, Case{"\xD9\xA1", 50, common::TextItemKind::Text, std::nullopt},
                        Case{"7", 50, common::TextItemKind::Link, std::nullopt}}) {
    common::TextItem it = item(c.text, 0, c.y);
    it.kind = c.kind;
    EXPECT_EQ(margin_page_number(it), c.want) << '"' << c.text << "\" y " << c.y;
  }
}

TEST(LayoutRoutines, RightOfAThreshold) {
  // Centre of an item at x 90 with width 20 is 100.
  EXPECT_TRUE(item_right_of(false, 90, item("a", 90, 0, 20)));
  EXPECT_FALSE(item_right_of(true, 100, item("a", 90, 0, 20)));
  // The comparison with the centre is strict: a threshold of 100 fails for a centre of 100, and
  // 99.9 passes.
  EXPECT_TRUE(item_right_of(true, 99.9f, item("a", 90, 0, 20)));
  // Without a width the centre comes from the characters: 4 x 10 x 0.5 = 20.
  EXPECT_TRUE(item_right_of(true, 99, item("abcd", 90, 0, 0)));
  // Comparisons with NaN are false, so an item without a usable x is not to the right in either
  // mode.
  EXPECT_FALSE(item_right_of(false, 90, item("a", kNaN, 0)));
  EXPECT_FALSE(item_right_of(true, 90, item("a", kNaN, 0)));
}

TEST(LayoutRoutines, OutsideBoxes) {
  // Each box is widened by 2 on its sides, edges included: a centre on 98 or 202 is inside, 97.9
  // or a y of 202.1 is outside. The gap between the two boxes matters too, as the item centred on
  // 250, 250 must not be taken as covered.
  const std::vector<Box> boxes{{100, 100, 200, 200}, {300, 300, 400, 400}};
  struct Case {
    float x, y;
    bool outside;
  };
  // Items 10 wide: the centre is x + 5.
  for (const Case& c : {Case{145, 150, false}, Case{93, 150, false} /* centre on 98 */, Case{92.9f, 150, true},
                        Case{197, 202, false} /* centre on 202, y on 202 */, Case{197, 202.1f, true},
                        Case{345, 350, false}, Case{245, 250, true}, Case{kNaN, 150, true}})
    EXPECT_EQ(item_outside_boxes(boxes, item("word", c.x, c.y)), c.outside) << c.x << ", " << c.y;
  // Without boxes a body item is outside, but a number in the page margin is exempt.
  EXPECT_TRUE(item_outside_boxes({}, item("word", 10, 400)));
  EXPECT_FALSE(item_outside_boxes({}, item("7", 300, 40)));  // a margin page number
}

TEST(LayoutRoutines, CountLowerItems) {
  std::vector<common::TextItem> items{item("a", 0, 10), item("b", 0, 20), item("c", 0, 27), item("d", 0, 30)};
  const std::vector<std::uint64_t> by_y{0, 1, 2, 3};
  // The last argument is a position in by_y, not a distance; the distance is fixed at 3. Position
  // 2 has y 27, so the limit is 24 and only 10 and 20 count. An empty order gives 0 whatever the
  // position.
  EXPECT_EQ(count_lower_items(by_y, items, 3), 3u);  // 27 <= 30 - 3
  EXPECT_EQ(count_lower_items(by_y, items, 2), 2u);
  EXPECT_EQ(count_lower_items(by_y, items, 0), 0u);
  EXPECT_EQ(count_lower_items({}, items, 3), 0u);
}

TEST(LayoutRoutines, MeanLinePitch) {
  EXPECT_EQ(mean_line_pitch({}), 0);
  EXPECT_EQ(mean_line_pitch({700}), 0);
  // The baselines come unsorted. In order they are 700, 680, 640, with gaps of 20 and 40, hence a
  // mean of 30. Fewer than two baselines have no gap and give 0.
  EXPECT_EQ(mean_line_pitch({700, 640, 680}), 30);
}

TEST(LayoutRoutines, NumericWithoutLetters) {
  struct Case {
    const char* text;
    bool want;
  };
  // At least one numeric character is needed, so "--" and the empty text fail, and a single letter
  // spoils the rest. The last literal is split because a hex escape takes in every hex digit after
  // it, and the 1 would become part of it.
  for (const Case& c : {Case{"12.5", true}, Case{"(3)", true}, Case{"\xC2\xB2", true} /* superscript two */,
                        Case{"\xD9\xA3", true} /* Arabic-Indic three */, Case{"12a", false}, Case{"", false},
                        Case{"--", false}, Case{"\xC2\xAA" "1", false} /* feminine ordinal is a letter */})
    EXPECT_EQ(is_numeric_without_letters(c.text), c.want) << c.text;
}

TEST(LayoutRoutines, ColumnSide) {
  // Extents are keyed by page, so an item on page 2 has none and belongs to neither column. On
  // page 1 the centre decides: 90 is left, 101 is just past the quarter, and 300 exactly is still
  // right.
  const std::map<std::uint32_t, std::pair<float, float>> extents{{1, {0.0f, 400.0f}}};
  struct Case {
    float x, width, font_size;
    std::uint32_t page;
    std::uint8_t want;
  };
  // Extent 400, quarters at 100 and 300; 26 x 16 = 416 is wider than the page.
  for (const Case& c : {Case{80, 20, 10, 1, kLeftColumn}, Case{91, 20, 10, 1, kNeitherColumn},
                        Case{290, 20, 10, 1, kRightColumn}, Case{200, 20, 10, 1, kNeitherColumn},
                        Case{80, 20, 16, 1, kNeitherColumn}, Case{80, 20, 10, 2, kNeitherColumn},
                        Case{kNaN, 20, 10, 1, kNeitherColumn}}) {
    common::TextItem it = item("word", c.x, 0, c.width, c.font_size);
    it.page = c.page;
    EXPECT_EQ(column_side(extents, {it}, 0), c.want) << c.x << " " << c.font_size << " page " << c.page;
  }
}

TEST(LayoutRoutines, RunsOfWideLines) {
  LineRunStats s;
  const std::pair<float, float> bounds{0, 500};
  // The item lives only as long as the call, so the stats must not depend on the pointers in l
  // afterwards.
  auto line = [&](float y, float width, float rise = 0) {
    common::TextItem it = item("line", 0, y, width);
    it.rise = rise;
    const std::vector<const common::TextItem*> l{&it};
    observe_line(s, l, bounds, 400);
  };
  // An empty line leaves the stats untouched and is not counted as seen.
  observe_line(s, {}, bounds, 400);
  EXPECT_EQ(s.lines_seen, 0u);
  line(700, 300);  // 300 >= 180: wide
  line(688, 250);
  line(676, 100, 2);  // narrow: the run ends
  line(664, 200);
  // Without the break at this gap, the lines at 664, 600 and 588 would make a run of 3 and change
  // longest_run.
  line(600, 200);  // 64 > 2.5 x 10 below the previous line: a new run
  line(588, 200);
  // The narrow line at 676 still counts as seen. It is also the one raised item, so both counts
  // below stop at 5.
  EXPECT_EQ(s.lines_seen, 6u);
  EXPECT_EQ(s.unraised_items, 5u);
  EXPECT_EQ(s.wide_lines, 5u);
  EXPECT_EQ(s.longest_run, 2u);
  EXPECT_EQ(s.current_run, 2u);
  EXPECT_EQ(s.previous_baseline, 588);
  // Lines are clipped to the bounds before their width is measured.
  LineRunStats t;
  // The line reaches from -1000 to 100. Clipped to 0..50 it is 50 wide, under the 180 needed,
  // whereas its full 1100 would pass.
  common::TextItem wide = item("line", -1000, 700, 1100);
  const std::vector<const common::TextItem*> l{&wide};
  observe_line(t, l, {0, 50}, 400);
  EXPECT_EQ(t.wide_lines, 0u);
}

TEST(LayoutRoutines, NonImageYs) {
  std::vector<common::TextItem> items{item("a", 0, 10), item("", 0, 20), item("b", 0, 30)};
  items[1].kind = common::TextItemKind::Image;
  EXPECT_EQ(non_image_item_ys(items), (std::vector<float>{10, 30}));
}

TEST(ReadingOrderRoutines, SideTest) {
  // Items 10 wide: the centre is x + 5.
  struct Case {
    float x, y;
    bool right_side, want;
  };
  // A centre exactly on 100 belongs to the right side, so the two sides never share an item. A NaN
  // x falls to the left, and a NaN y fails. The y may equal 100 but not exceed it.
  for (const Case& c : {Case{95, 100, true, true}, Case{94, 100, true, false}, Case{94, 100, false, true},
                        Case{95, 100, false, false}, Case{95, 101, true, false}, Case{95, kNaN, true, false},
                        Case{kNaN, 100, false, true}, Case{kNaN, 100, true, false}})
    EXPECT_EQ(reading_order::item_above_and_side_test({100, 100, c.right_side}, item("a", c.x, c.y)), c.want)
        << c.x << ", " << c.y << " right " << c.right_side;
  // Only the first item passes: the second has its centre at 5, on the left, and the third has a y
  // above 100.
  std::vector<common::TextItem> items{item("a", 200, 50), item("b", 0, 50), item("c", 200, 150)};
  EXPECT_EQ(reading_order::side_item_ys(items, {100, 100, true}), (std::vector<float>{50}));
}

}  // namespace
}  // namespace folioscan::layout

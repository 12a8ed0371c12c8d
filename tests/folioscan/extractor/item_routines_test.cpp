// The small orderings and gathering routines over items, rectangles and
// characters that run assembly, the clip filter and the later stages share.
#include "folioscan/extractor/item_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "folioscan/extractor/bidi_routines.h"
#include "folioscan/extractor/clip_keep_mask.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/extractor/orderings.h"
#include "folioscan/extractor/test_items.h"
#include "folioscan/fonts/item_letters.h"
#include "folioscan/support/float_nan.h"

namespace folioscan::extractor {
namespace {

using ::folioscan::testing::kNaN;

// An item from the shared test helper, placed on a chosen page.
common::TextItem item(std::string text, float x, float y, std::uint32_t page = 1) {
  common::TextItem it = testing::test_item(std::move(text), x, y);
  it.page = page;
  return it;
}

TEST(Orderings, PageRectanglesOnTheHalfPointGrid) {
  // x 10.4 and 10.2 fall in one cell and keep their order; page 1 before
  // page 2 whatever the coordinates; a NaN width sorts like width 0.
  std::vector<common::PageRect> rects{{10.4f, 0, 5, 5, 1}, {0, 0, 5, 5, 2}, {10.2f, 0, 5, 5, 1},
                              {10.2f, 0, kNaN, 5, 1}, {10.2f, 0, 0.4f, 5, 1}, {-0.7f, 0, 5, 5, 1}};
  // Coordinates are compared by half-point cell: 10.4 and 10.2 double to 20.8 and 20.4, and both
  // fall in cell 20. The narrow rectangles in that cell come ahead of the two of width 5, so width
  // decides once the positions tie.
  sort_page_rects(rects);
  ASSERT_EQ(rects.size(), 6u);
  EXPECT_EQ(rects[0].x, -0.7f);
  EXPECT_TRUE(std::isnan(rects[1].width));  // width cell 0, before 0.4 (cell 0) by input order
  EXPECT_EQ(rects[2].width, 0.4f);
  EXPECT_EQ(rects[3].x, 10.4f);  // same key as the next one: input order kept
  EXPECT_EQ(rects[4].x, 10.2f);
  EXPECT_EQ(rects[5].page, 2u);
  // Two rectangles with the same key are not before each other, as a strict ordering for sorting
  // requires.
  EXPECT_FALSE(page_rect_before(common::PageRect{10.4f, 0, 5, 5, 1}, common::PageRect{10.2f, 0, 5, 5, 1}));
}

TEST(LetterTests, LetterSpacing) {
  struct Case {
    const char* text;
    bool spaced;
  };
  // Spaced text is single characters with exactly one space between them, after outer spaces are
  // dropped. A tab, a double space or one pair of joined letters is enough to refuse it.
  for (const Case& c : {Case{" H E L L O ", true}, Case{"T I T L E", true}, Case{"A B", true},
                        Case{"H E LL O", false}, Case{"H\tE", false}, Case{"AB", false}, Case{"A  B", false},
                        Case{"T I T", true}, Case{"T IT", false}, Case{"", false}})
    EXPECT_EQ(extractor::is_letter_spaced(c.text), c.spaced) << '"' << c.text << '"';
}

TEST(LetterTests, PlainAndRightToLeftLetters) {
  EXPECT_TRUE(fonts::text_utils::has_plain_letter(item("12 a", 0, 0)));
  EXPECT_FALSE(fonts::text_utils::has_plain_letter(item("12 \xCC\x81 !", 0, 0)));  // digits, a combining acute
  EXPECT_TRUE(fonts::text_utils::has_plain_letter(item("\xD7\xA9", 0, 0)));        // Hebrew shin
  struct Case {
    char32_t c;
    bool rtl_letter;
  };
  // Marks and digits of right-to-left scripts do not count as letters, but presentation forms such
  // as U+FB2A do.
  for (const Case& c : {Case{0x05E9, true}, Case{0x0628, true}, Case{0x05B8, false} /* Hebrew point */,
                        Case{0x0661, false} /* Arabic-Indic digit */, Case{U'a', false}, Case{0xFB2A, true}})
    EXPECT_EQ(fonts::text_utils::is_rtl_letter(c.c), c.rtl_letter) << std::hex << std::uint32_t(c.c);
}

TEST(BidiRoutines, StrongDirections) {
  // Only characters with a strong direction produce a flag, true for right to left. Four
  // characters give two flags here, so positions in the result do not match positions in the
  // input.
  EXPECT_EQ(bidi::strong_direction_flags({0x05D0, U'1', U'a', 0xFFFE}), (std::vector<bool>{true, false}));
  EXPECT_EQ(bidi::strong_direction_flags({0x0627, U' ', U'.', 0x05D0}), (std::vector<bool>{true, true}));
  EXPECT_TRUE(bidi::strong_direction_flags({}).empty());
}

// Entries are made per character, not per byte: the first string has three bytes and gives two
// entries. Calls append to out, and an entry without an item index stands for text that belongs to
// no item.
TEST(BidiRoutines, CharEntriesCarryTheirItem) {
  std::vector<bidi::CharEntry> out;
  bidi::char_entries("a\xD7\x90", 4, out);
  bidi::char_entries(" ", std::nullopt, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].ch, U'a');
  EXPECT_EQ(out[1].ch, char32_t{0x05D0});
  EXPECT_EQ(out[1].item, std::optional<std::size_t>{4});
  EXPECT_FALSE(out[2].item);
}

TEST(ItemRoutines, LinesFromGroups) {
  std::vector<common::TextItem> items{item("a", 0, 700, 1), item("b", 50, 700, 1), item("c", 0, 650, 2)};
  // Each group becomes one line with its members in the group's order, so item 1 comes before item
  // 0. The lines hold pointers into items, which must stay alive and unchanged in size while they
  // are used.
  auto lines = item_lines_from_groups({{1, 0}, {2}}, items);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].page, 1u);
  EXPECT_EQ(lines[0].y, 700);
  EXPECT_EQ(lines[0].items, (std::vector<const common::TextItem*>{&items[1], &items[0]}));
  EXPECT_EQ(lines[1].page, 2u);
  EXPECT_EQ(lines[1].items, (std::vector<const common::TextItem*>{&items[2]}));
}

TEST(ItemRoutines, LineTextsFromRunsOrItems) {
  const common::TextItem a = item("abc", 0, 0), b = item("def", 0, 0);
  const std::vector<const common::TextItem*> line{&a, &b};
  // The number in each run is an index into line. The flag chooses between the run's own text and
  // the text of the item it points to; the order follows the runs in both cases.
  const std::vector<std::pair<std::size_t, std::string>> runs{{1, "fed"}, {0, "cba"}};
  EXPECT_EQ(line_texts(runs, line, true), (std::vector<std::string>{"fed", "cba"}));
  EXPECT_EQ(line_texts(runs, line, false), (std::vector<std::string>{"def", "abc"}));
}

TEST(ItemRoutines, RebasedIndicesAppend) {
  std::vector<std::size_t> out{1};
  // The base is added to the new indices only: 0 and 2 become 5 and 7, while the 1 already in out
  // stays.
  rebase_indices({0, 2}, 5, out);
  EXPECT_EQ(out, (std::vector<std::size_t>{1, 5, 7}));
}

TEST(ItemRoutines, RequestedPages) {
  // Zero-based page indices become one-based numbers, and duplicates merge. The largest 32-bit
  // value has no successor that fits, so it is left out instead of wrapping to page 0.
  EXPECT_EQ(requested_page_set({0, 0, 4294967295u, 2}), (std::set<std::uint32_t>{1, 3}));
  EXPECT_TRUE(requested_page_set({}).empty());
}

TEST(ItemRoutines, YsOfAdmittedItems) {
  std::vector<common::TextItem> items{item("a", 0, 10), item("b", 0, 20), item("c", 0, 30)};
  // The ys come back in item order, without those the predicate turns down.
  EXPECT_EQ(item_ys(items, [](const common::TextItem& it) { return it.text != "b"; }), (std::vector<float>{10, 30}));
  EXPECT_TRUE(item_ys(items, [](const common::TextItem&) { return false; }).empty());
}

TEST(ClipKeepMask, KeepsWhatLiesInsideItsClip) {
  std::vector<common::TextItem> items{item("in", 10, 10), item("out", 200, 10), item("unclipped", 500, 500),
                              item("edge", 97.6f, 10)};
  const ClipRect clip{0, 0, 100, 100};
  const std::vector<std::optional<ClipRect>> clips{clip, clip, std::nullopt, clip};
  // Starts with one entry, for item 0, which lies before the range 1 to 4 handled below. It stays
  // false although that item is inside its clip, which shows that the call only appends results
  // for its own range.
  clip_boundaries::ClipKeepMask mask{false};
  // The range excludes its end, so items 1, 2 and 3 add three entries. An item without a clip is
  // kept wherever it lies.
  clip_boundaries::clip_keep_mask(items, clips, 1, 4, mask);
  // "edge" starts less than a quarter of its height short of the clip's right side.
  EXPECT_EQ(mask, (clip_boundaries::ClipKeepMask{false, false, true, true}));
}

}  // namespace
}  // namespace folioscan::extractor

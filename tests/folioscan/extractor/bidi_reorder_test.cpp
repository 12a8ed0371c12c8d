// The display reordering of right-to-left text, for one text and for the
// items of a line as the extraction feeds them.
#include "folioscan/extractor/bidi_reorder.h"

#include <gtest/gtest.h>

#include "folioscan/extractor/bidi_paragraph.h"

namespace folioscan::extractor::bidi {
namespace {

// A simple right-to-left run reversed is its logical order again.
TEST(BidiReorderTest, ReorderTextCases) {
  struct Case {
    const char* visual;
    bool rtl;
    const char* logical;
  };
  const Case cases[] = {
      {"", true, ""},
      {"plain text", false, "plain text"},
      // Painted left to right: the last letter first.
      {"םולש", true, "שלום"},
      // Digits keep their order inside right-to-left text.
      {"ב 123 א", true, "א 123 ב"},
      {"ABC אבג", true, "גבא ABC"},
      // A lam-alef glyph decodes to lam then alef, joined by U+FFFE: the pair keeps
      // its order ("سالم" when the characters were reversed one by one).
      {"م" "ل\xEF\xBF\xBE" "ا" "س", true, "سل\xEF\xBF\xBE" "ام"},
      // A Hebrew point stays behind its letter.
      {"םולשָ", true, "שָלום"},
      // A dash between numbers counts as a separator: the numbers stay one run.
      {"123\u2013456 א", true, "א 123\u2013456"},
      // A tab does not split the paragraph.
      {"א\tב", true, "ב\tא"},
      // Brackets at an odd level are mirrored.
      {"(םולש", true, "שלום)"},
  };
  for (const auto& c : cases) EXPECT_EQ(reorder_text(c.visual, c.rtl), c.logical) << c.visual;
}

TEST(BidiReorderTest, GlyphBoundaryIsCarriedThroughByTheReordering) {
  EXPECT_EQ(reorder_text("ב\xEF\xBF\xBEא ג", true), "ג ב\xEF\xBF\xBEא");
  EXPECT_TRUE(reorder_by_levels({}, true).empty());
  // A level vector of an untagged entry: it steers, reports nothing.
  std::vector<CharEntry> entries{{0, U'a'}, {std::nullopt, U'\u05D0'}, {1, U'\u05D1'}};
  EXPECT_EQ(resolve_levels(entries, false, 3), (std::vector<std::uint8_t>{0, 1, 0}));
}

// Items painted in visual order, their texts kept as painted.
TEST(BidiReorderTest, PaintedLineItemsInReadingOrder) {
  common::TextItem left, right;
  left.text = "םלוע";  // painted at the left: read second
  left.x = 100, left.width = 30, left.font_size = 10;
  right.text = "םולש";
  right.x = 135, right.width = 30, right.font_size = 10;
  auto runs = reorder_line_items(line_elements({&left, &right}, true, true), true);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, 1u);
  EXPECT_EQ(runs[0].second, "שלום");
  EXPECT_EQ(runs[1].first, 0u);
  EXPECT_EQ(runs[1].second, "עולם");

  // A lam-alef glyph as an item of its own keeps its characters' order.
  common::TextItem mim, lam_alef, sin;
  mim.text = "م", mim.x = 100, mim.width = 5, mim.font_size = 10;
  lam_alef.text = "ل\xEF\xBF\xBE" "ا", lam_alef.x = 105, lam_alef.width = 5, lam_alef.font_size = 10;
  sin.text = "س", sin.x = 110, sin.width = 5, sin.font_size = 10;
  runs = reorder_line_items(line_elements({&mim, &lam_alef, &sin}, true, true), true);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].second + runs[1].second + runs[2].second, "سل\xEF\xBF\xBE" "ام");
}

}  // namespace
}  // namespace folioscan::extractor::bidi

// Right-to-left text from visual to logical order, for one text and for the
// items of a line.
#include "folioscan/extractor/bidi_reorder.h"

#include <gtest/gtest.h>

namespace folioscan::extractor::bidi {
namespace {

TEST(BidiReorderTest, VisualTextToLogical) {
  EXPECT_EQ(visual_to_logical("", true), "");
  EXPECT_EQ(visual_to_logical("plain text", false), "plain text");
  // Painted left to right: the last letter first.
  EXPECT_EQ(visual_to_logical("םולש", true), "שלום");
  // Digits keep their order inside right-to-left text.
  EXPECT_EQ(visual_to_logical("ב 123 א", true), "א 123 ב");
  // The glyph boundary marker never reaches the output.
  EXPECT_EQ(visual_to_logical("ם\xEF\xBF\xBEולש", true), "שלום");
}

TEST(BidiReorderTest, LineItemsInReadingOrder) {
  TextItem left, right;
  left.text = "םלוע";  // painted at the left: read second
  left.x = 100, left.width = 30, left.font_size = 10;
  right.text = "םולש";
  right.x = 135, right.width = 30, right.font_size = 10;
  auto runs = reorder_rtl_line({&left, &right}, false, 0, true);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, 1u);
  EXPECT_EQ(runs[0].second, "שלום");
  EXPECT_EQ(runs[1].first, 0u);
  EXPECT_EQ(runs[1].second, "עולם");
}

}  // namespace
}  // namespace folioscan::extractor::bidi

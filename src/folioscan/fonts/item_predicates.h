// Small tests the text extraction asks per item, pair of items or width:
// clip tests, the width check of a Widths entry against an observed advance,
// the test for inserting a space between two characters, and the page origin
// shift. Pure functions, allocation-free (the shift edits the given lists).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "folioscan/extractor/text_item.h"

namespace folioscan::pdf {
class Object;
}

namespace folioscan::extractor {

// Tolerance of the clip box tests, in page units.
inline constexpr float kClipTolerance = 0.01f;

struct ClipBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline constexpr std::uint32_t kRectangularClip = 1;

// The clip in force when an item was painted; `kind` 1 is a rectangle, any
// other value no usable rectangle.
struct ItemClip {
  std::uint32_t kind = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A rotation (degrees, taken modulo 360 into [0, 360)) within 45 degrees of
// upright; false for NaN.
bool is_upright_rotation(float rotation);
// The item is upright (within 45 degrees), measured, and lies inside the box.
bool upright_item_box_test(const ClipBox& box, const TextItem& item);

// Whether a Widths entry (in glyph units) fits an observed advance at a size.
bool width_matches_advance(const pdf::Object& width, float advance, float font_size);

const char* page_rotation_name(PageRotation rotation);
// Moves the page's items, rectangles and segments so that the page box's
// lower-left corner (turned as the text is) becomes the origin.
void shift_page_origin(float x0, float y0, float x1, float y1, std::vector<TextItem>& items,
                       std::vector<PageRect>& rects, std::vector<PageSegment>& segments, PageRotation rotation);

}  // namespace folioscan::extractor

namespace folioscan::extractor::clip_boundaries {

bool item_outside_clip(const TextItem& item, const ItemClip& clip);
bool keep_item_in_clip(std::size_t i, const std::vector<TextItem>& items, const std::vector<ItemClip>& clips);
bool in_separate_clips(const TextItem& a, const std::optional<ClipBox>& box_a, const TextItem& b,
                       const std::optional<ClipBox>& box_b);

}  // namespace folioscan::extractor::clip_boundaries

namespace folioscan::extractor::word_gaps {

// Whether a space may be inserted between two characters (none: absent).
bool space_allowed_between(std::optional<char32_t> previous, std::optional<char32_t> next);

}  // namespace folioscan::extractor::word_gaps

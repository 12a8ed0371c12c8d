// What a page draws besides its text, as boxes: its rectangles, ruling
// segments and images, each page's boxes gathered into the pictures they
// make up. Line conversion reads a picture above a short centred line as
// the white a label stands under, also where no text line above measures it
// (a picture that opens its page).
#pragma once

#include <cstddef>
#include <vector>

#include "folioscan/markdown/markdown_types.h"

namespace folioscan::markdown {

// A page drawing more shapes than this is a field of them (a lattice, a
// pattern under the text), no picture among text: it gives no boxes, and
// the gathering stays bounded.
inline constexpr std::size_t kMaxDrawnShapes = 2000;
// Shapes this close or closer belong to one picture.
inline constexpr float kDrawnTouchSlack = 2.0f;

// Every shape's box by page (positive extents); pages over the cap have no
// entry.
PageBoxMap drawn_shapes_by_page(const std::vector<PageRect>& rects, const std::vector<LineSegment>& segments,
                                const PageBoxMap& image_boxes);

// The shapes gathered into pictures: boxes that touch or overlap are one,
// repeatedly, until no two touch.
std::vector<PageBox> gather_drawn_boxes(std::vector<PageBox> shapes);

}  // namespace folioscan::markdown

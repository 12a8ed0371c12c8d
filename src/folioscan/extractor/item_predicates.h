// Small tests and moves over page items shared by the font code and the
// converter's later stages: the upright-rotation test and the page origin
// shift. (The clip, width and gap tests live with the text extraction that
// asks them: extractor/clip_tracker.h and extractor/word_gaps.h.)
#pragma once

#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::extractor {

// A rotation (degrees, taken modulo 360 into [0, 360)) within 45 degrees of
// upright; false for NaN.
bool is_upright_rotation(float rotation);

// Moves the page's items, rectangles and segments so that the page box's
// lower-left corner (turned as the text is) becomes the origin.
void shift_page_origin(float x0, float y0, float x1, float y1, std::vector<common::TextItem>& items,
                       std::vector<common::PageRect>& rects, std::vector<common::PageSegment>& segments, common::PageRotation rotation);

}  // namespace folioscan::extractor

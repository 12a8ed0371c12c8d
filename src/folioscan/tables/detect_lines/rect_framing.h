// Whether a drawn rectangle frames a box of rule grids, and the nested-box
// selection of the dense-rule pass. A rectangle frames a grid when it holds
// it and at most a few grids aligned with it, and those grids fill a good
// part of it; a page background, or a frame around the whole text, holds
// much more than its grids and frames none of them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_lines/detect_lines_internal.h"

namespace folioscan::tables::detect_lines {

// The rectangle r (normalised x0, y0, x1, y1) holds b within 6 points.
bool box_within_rect(const Box& b, const Box& r);
// The bounding box of `boxes` grown from `start`; NaN coordinates of a box
// leave the running value alone, a NaN running value takes the box's.
Box union_box(std::vector<Box> boxes, Box start);
// The same for two boxes.
Box union_of(const Box& a, const Box& b);

struct FramingRect {
  Box box;     // the rectangle, normalised
  float area;  // its width times its height
};
// Whether r frames c, given the candidate boxes (normally holding c).
std::optional<FramingRect> rect_frames_box(const common::PageRect& r, const std::vector<Box>& candidates, const Box& c);

// Each box replaced by the smallest rectangle of `page` that frames it (the
// earlier of equal areas), or grown by 20 points on every side when none does.
std::vector<Box> snap_boxes_to_enclosing_rects(std::vector<Box> boxes, const std::vector<common::PageRect>& rects,
                                               std::uint32_t page);

// The boxes lying inside the rectangle (corner x, y, width w, height h,
// either size possibly negative) grown by 6 points on every side, in order.
std::vector<RuleBox> boxes_inside(const std::vector<RuleBox>& boxes, float x, float y, float w, float h);

}  // namespace folioscan::tables::detect_lines

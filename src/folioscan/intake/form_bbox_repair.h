// Form XObjects whose bounding box has zero width or height draw nothing,
// since the box clips them. This widens such boxes in the loaded document to
// reach a million units every way, so their text is extracted.
#pragma once

#include <cstddef>

#include "folioscan/pdf/document.h"

namespace folioscan::intake::form_bbox_repair {

inline constexpr std::int64_t kWideBoxReach = 1'000'000;

// A stream whose /Subtype is the name Form and whose /BBox is four finite
// numbers with equal x values or equal y values (references resolved once).
bool form_bbox_check(const pdf::Object& object);

// The number of forms selected; their /BBox becomes a direct array.
std::size_t widen_zero_area_form_bboxes(pdf::Document& doc);

}  // namespace folioscan::intake::form_bbox_repair

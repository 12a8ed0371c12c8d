// Where image content is painted: a 64 x 64 mask over the page box marking
// the cells whose centre a painted image covers inside the clip, the summed
// painted area, and the verdict whether images cover at least half the page.
#pragma once

#include "folioscan/detector/content_scan_state.h"

namespace folioscan::detector::content_scan {

// Sets every cell whose centre lies inside the rectangle (edges included).
void mark_coverage(ContentScanState& state, const Rectangle& r);

// An inline image or an image XObject: the unit square under the CTM.
void paint_image_unit_square(ContentScanState& state);

// A path painted with a tiling pattern that paints an image covered the
// visible rectangle r.
void paint_image_region(ContentScanState& state, const Rectangle& r);

// Images cover at least half the page box, counted both by marked cells and
// by summed area, the smaller deciding.
bool coverage_verdict(const ContentScanState& state);

}  // namespace folioscan::detector::content_scan

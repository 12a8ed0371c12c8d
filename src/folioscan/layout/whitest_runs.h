// The whitest parts of a low stretch of the coverage histogram, where a
// valley parts the page.
#pragma once

#include <cstdint>
#include <vector>

#include "folioscan/layout/column_detection.h"

namespace folioscan::layout {

// The valley itself when one white run holding its centre covers most of
// it; else the runs of its least-covered bins at least kMinValleyWidth wide,
// at most kMaxWhiteRuns of the widest in order. A low stretch holding a strip
// of sparse items (a contents list's page numbers) is white on both sides of
// the strip. When no run of the least-covered bins is that wide (the white
// between a contents list's leader dots), the runs are taken from the least
// coverage that leaves one so wide, and from a few coverages above it.
std::vector<Valley> whitest_runs(const std::vector<std::uint32_t>& h, const Valley& v, float bin_width);

}  // namespace folioscan::layout

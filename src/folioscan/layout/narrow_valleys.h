// Valleys a bin short of the plain width (gutters of about 8 points): kept
// where a column's left edge follows them, and searched for inside a column
// twice as wide as the other.
#pragma once

#include <cstdint>
#include <vector>

#include "folioscan/layout/column_detection.h"

namespace folioscan::layout {

// A column starts right of x `c`: most items that begin within a few points
// past it begin at one x, the column's left edge. Word spaces lined up in
// one column of justified lines leave a valley as narrow as a gutter of
// eight points, but the words after them begin anywhere across it.
bool column_edge_after(const ItemRefs& items, float c);

// The page's histogram and its valleys a bin short of the width, for the
// search inside a column twice as wide as the other.
struct NarrowValleys {
  const std::vector<std::uint32_t>* histogram = nullptr;
  std::vector<Valley> valleys;
  float left = 0, bin_width = 1, right = 0;
};

// Two columns of which one is about twice as wide as the other are three
// whose second gutter the shallow valley did not show (gutters of a few
// points): the wide one is searched for a steady gutter of its own, then
// for a narrow valley.
std::vector<ColumnSpan> split_double_width(std::vector<ColumnSpan> spans, const ItemRefs& items, std::uint32_t page,
                                           const NarrowValleys& narrow);
// The plain valleys with the narrow ones beside no plain valley that a
// column's left edge follows, in order: gutters of 8 to 10 points fall on
// three or four whole white bins as their edges lie, so one gutter of a
// page can show as a plain valley and the other only as a narrow one.
std::vector<Valley> with_edged_narrow(const std::vector<Valley>& plain, const std::vector<Valley>& narrow,
                                      const ItemRefs& items, float left, float bin_width);

}  // namespace folioscan::layout

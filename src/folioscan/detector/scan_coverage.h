// The coverage grid of the page content scan: 64 x 64 cells over the page box
// marking where image content was painted inside the clip, with the summed
// painted area, and the test whether painting covers half the page.
#pragma once

#include <array>
#include <cstdint>

namespace folioscan::detector::content_scan {

// A box in device space: lower-left and upper-right corners.
struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline constexpr int kGridCells = 64;

struct CoverageGrid {
  std::array<std::uint64_t, kGridCells> rows{};  // row 0 is the bottom band, bit 0 the left band
  double painted_area = 0;

  // Marks every cell whose centre lies inside the rectangle (edges included).
  void mark(const Rect& page_box, const Rect& r);
  int marked_cells() const;
};

// Painting covers at least half of a page box with a positive area, counted
// both as marked cells and as summed area, the smaller deciding.
bool covers_half(const CoverageGrid& grid, const Rect& page_box);

}  // namespace folioscan::detector::content_scan

// The coverage grid of the page content scan.
#include "folioscan/detector/scan_coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace folioscan::detector::content_scan {
namespace {

// The first and last band whose centre lies in [lo, hi], as band indices that
// may fall outside the grid; false when the band size is unusable.
bool band_range(double lo, double hi, double origin, double size, double& first, double& last) {
  if (!(size > 0) || !std::isfinite(size)) return false;
  first = std::ceil((lo - origin) / size - 0.5);
  last = std::floor((hi - origin) / size - 0.5);
  if (std::isnan(first) || std::isnan(last)) return false;
  first = std::max(first, 0.0);
  last = std::min(last, static_cast<double>(kGridCells - 1));
  return first <= last;
}

}  // namespace

void CoverageGrid::mark(const Rect& page, const Rect& r) {
  double c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  if (!band_range(r.x0, r.x1, page.x0, (page.x1 - page.x0) / kGridCells, c0, c1)) return;
  if (!band_range(r.y0, r.y1, page.y0, (page.y1 - page.y0) / kGridCells, r0, r1)) return;
  const int first_col = static_cast<int>(c0), last_col = static_cast<int>(c1);
  const int width = last_col - first_col + 1;
  const std::uint64_t bits = (width >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << width) - 1)) << first_col;
  for (int row = static_cast<int>(r0); row <= static_cast<int>(r1); ++row) rows[static_cast<std::size_t>(row)] |= bits;
}

int CoverageGrid::marked_cells() const {
  int n = 0;
  for (auto row : rows) n += std::popcount(row);
  return n;
}

bool covers_half(const CoverageGrid& grid, const Rect& page) {
  // An empty or inverted box would otherwise count as covered by nothing.
  if (!(page.x1 > page.x0 && page.y1 > page.y0)) return false;
  const double area = (page.x1 - page.x0) * (page.y1 - page.y0);
  const double cells = area * grid.marked_cells() / (kGridCells * kGridCells);
  return area * 0.5 <= std::min(cells, grid.painted_area);
}

}  // namespace folioscan::detector::content_scan

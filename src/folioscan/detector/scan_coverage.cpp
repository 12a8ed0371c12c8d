// The coverage mask of the content scan.
#include "folioscan/detector/scan_coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "folioscan/detector/clip_text.h"
#include "folioscan/detector/scan_geometry.h"

namespace folioscan::detector::content_scan {
namespace {

// The first and last band whose centre lies in [lo, hi], clamped to the
// grid; false when there is none or the band size is unusable.
bool band_range(double lo, double hi, double origin, double size, int& first, int& last) {
  if (!(size > 0) || !std::isfinite(size)) return false;
  double f = std::ceil((lo - origin) / size - 0.5);
  double l = std::floor((hi - origin) / size - 0.5);
  if (std::isnan(f) || std::isnan(l)) return false;
  f = std::max(f, 0.0);
  l = std::min(l, static_cast<double>(kGridCells - 1));
  if (!(f <= l)) return false;
  first = static_cast<int>(f);
  last = static_cast<int>(l);
  return true;
}

}  // namespace

void mark_coverage(ContentScanState& st, const Rectangle& r) {
  const Rectangle& page = st.page_box;
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  if (!band_range(r.x0, r.x1, page.x0, (page.x1 - page.x0) / kGridCells, c0, c1)) return;
  if (!band_range(r.y0, r.y1, page.y0, (page.y1 - page.y0) / kGridCells, r0, r1)) return;
  const int width = c1 - c0 + 1;
  const std::uint64_t bits = (width >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << width) - 1)) << c0;
  for (int row = r0; row <= r1; ++row) st.coverage[static_cast<std::size_t>(row)] |= bits;
}

void paint_image_unit_square(ContentScanState& st) {
  st.image_painted = true;
  const auto b = transform_bbox(st.ctm, Rectangle{0, 0, 1, 1});
  if (!b) return;
  const Rectangle r = intersection(*b, st.clip_box);
  if (!has_positive_extent(r)) return;
  reveal_clip_text(st, r);
  st.image_visible = true;
  // A rotated image covers less than its box.
  const Matrix64& m = st.ctm;
  st.image_area += std::min(area(r), std::fabs(m.a * m.d - m.b * m.c));
  mark_coverage(st, r);
}

void paint_image_region(ContentScanState& st, const Rectangle& r) {
  st.image_painted = true;
  st.image_visible = true;
  st.image_area += area(r);
  mark_coverage(st, r);
}

bool coverage_verdict(const ContentScanState& st) {
  int cells = 0;
  for (std::uint64_t row : st.coverage) cells += std::popcount(row);
  const Rectangle& p = st.page_box;
  // A page box without area would count as covered by nothing at all.
  if (!(p.x1 > p.x0 && p.y1 > p.y0)) return false;
  const double page_area = (p.x1 - p.x0) * (p.y1 - p.y0);
  const double covered = cells * (page_area / (kGridCells * kGridCells));
  return std::min(covered, st.image_area) >= 0.5 * page_area;
}

}  // namespace folioscan::detector::content_scan

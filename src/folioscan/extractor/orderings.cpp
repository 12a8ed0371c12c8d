// The page-rectangle order.
#include "folioscan/extractor/orderings.h"

#include <tuple>

#include "folioscan/common/float_orderings.h"

namespace folioscan::extractor {

// Compares rectangles as tuples of page and half-point grid cells, so two whose fields all fall in
// the same cells count as equal and the stable sort leaves them in input order.
bool page_rect_before(const common::PageRect& a, const common::PageRect& b) {
  using common::half_point_cell;
  auto key = [](const common::PageRect& r) {
    return std::tuple(r.page, half_point_cell(r.x), half_point_cell(r.y), half_point_cell(r.width),
                      half_point_cell(r.height));
  };
  return key(a) < key(b);
}

void sort_page_rects(std::vector<common::PageRect>& rects) { common::stable_sort(rects, page_rect_before); }

}  // namespace folioscan::extractor

// Page boxes through the page tree, and quarter turns of boxes.
#include "folioscan/extractor/page_box.h"

#include <algorithm>
#include <cmath>

namespace folioscan::extractor {

// Finds a page's visible box by climbing the page tree once for MediaBox and once for CropBox and
// intersecting the two results. The climb reads each box through array_numbers, which resolves
// references and drops elements that are not numbers, so later numbers move up a place.
// Separately, boxes are turned in place by quarter turns, and items get their turn from a map
// keyed by page number, staying upright when their page has no entry.
std::vector<float> array_numbers(const pdf::Object& array) {
  std::vector<float> out;
  for (const auto& el : array.items()) {
    pdf::Object v = el.is_reference() ? el.resolved() : el;
    if (auto n = v.as_number()) out.push_back(static_cast<float>(*n));
  }
  return out;
}

// An unusable box (not an array, fewer than four numbers, a non-finite corner, no area) does not
// end the search; the parent is tried next. Corners may come in either order: [10 700 600 20]
// gives x0 10, y0 20, x1 600, y1 700.
std::optional<PageBox> inherited_box(const pdf::Object& page_dict, std::string_view key) {
  pdf::Object node = page_dict;
  // The bound also ends the climb when Parent references form a cycle.
  for (int i = 0; i < kMaxBoxTreeObjects; ++i) {
    if (!node.is_dictionary()) return std::nullopt;
    if (auto v = node.get(key)) {
      pdf::Object arr = v->is_reference() ? v->resolved() : *v;
      if (arr.is_array()) {
        auto n = array_numbers(arr);
        if (n.size() >= 4 && std::all_of(n.begin(), n.begin() + 4, [](float f) { return std::isfinite(f); })) {
          PageBox b{std::min(n[0], n[2]), std::min(n[1], n[3]), std::max(n[0], n[2]), std::max(n[1], n[3])};
          if (b.x1 > b.x0 && b.y1 > b.y0) return b;
        }
      }
    }
    auto parent = node.get("Parent");
    if (!parent || !parent->is_reference()) return std::nullopt;
    node = parent->resolved();
  }
  return std::nullopt;
}

std::optional<PageBox> page_box(const pdf::Object& page_dict) {
  auto media = inherited_box(page_dict, "MediaBox");
  auto crop = inherited_box(page_dict, "CropBox");
  if (media && crop) {
    PageBox b{std::max(media->x0, crop->x0), std::max(media->y0, crop->y0), std::min(media->x1, crop->x1),
              std::min(media->y1, crop->y1)};
    // Boxes that are disjoint or only touch have no overlap with area, so the media box stands
    // alone.
    return b.x0 < b.x1 && b.y0 < b.y1 ? b : *media;
  }
  if (media) return media;
  if (crop) {
    PageBox b{std::max(crop->x0, kDefaultPageBox.x0), std::max(crop->y0, kDefaultPageBox.y0),
              std::min(crop->x1, kDefaultPageBox.x1), std::min(crop->y1, kDefaultPageBox.y1)};
    return b.x0 < b.x1 && b.y0 < b.y1 ? b : kDefaultPageBox;
  }
  return std::nullopt;
}

void turn_box_quarter(common::PageRotation rotation, float& x, float& y, float& width, float& height) {
  auto span = [](float a, float d, float& lo, float& ext) {
    float b = a + d;
    // A NaN sum falls back to the start coordinate, which gives a finite start an extent of zero.
    if (std::isnan(b)) b = a;
    lo = std::min(a, b);
    ext = std::max(a, b) - lo;
  };
  float xa, w, ya, h;
  span(x, width, xa, w);
  span(y, height, ya, h);
  switch (rotation) {
    case common::PageRotation::Upright:
      x = xa, y = ya, width = w, height = h;
      break;
    case common::PageRotation::Ccw:
      // The point (x, y) goes to (y, -x), so the far edge x + width becomes the new lower edge:
      // 10, 20, 30, 5 turns into 20, -40, 5, 30.
      x = ya, y = -(xa + w), width = h, height = w;
      break;
    case common::PageRotation::Cw:
      x = -(ya + h), y = xa, width = h, height = w;
      break;
  }
}

void turn_items_by_page_rotation(std::vector<common::TextItem>& items,
                                 const std::map<std::uint32_t, common::PageRotation>& rotations) {
  for (auto& it : items) {
    auto r = rotations.find(it.page);
    turn_box_quarter(r == rotations.end() ? common::PageRotation::Upright : r->second, it.x, it.y, it.width, it.height);
  }
}

}  // namespace folioscan::extractor

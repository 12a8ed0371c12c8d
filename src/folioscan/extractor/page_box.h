// The visible box of a page (MediaBox and CropBox, each inherited through the
// page tree) and the quarter turns that bring boxes into the frame of a page
// whose text the interpreter turned upright.
#pragma once

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/pdf/object.h"

namespace folioscan::extractor {

struct PageBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline constexpr PageBox kDefaultPageBox{0, 0, 612, 792};
// Page-tree objects examined for one box key (the page and 31 ancestors).
inline constexpr int kMaxBoxTreeObjects = 32;

std::vector<float> array_numbers(const pdf::Object& array);
std::optional<PageBox> inherited_box(const pdf::Object& page_dict, std::string_view key);
std::optional<PageBox> page_box(const pdf::Object& page_dict);

// Normalises the box to positive extents, then turns it with the page.
void turn_box_quarter(common::PageRotation rotation, float& x, float& y, float& width, float& height);
void turn_items_by_page_rotation(std::vector<common::TextItem>& items,
                                 const std::map<std::uint32_t, common::PageRotation>& rotations);

}  // namespace folioscan::extractor

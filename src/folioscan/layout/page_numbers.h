// Printed page numbers across a whole document: which margin numbers read as
// part of the text, which items are page furniture (numbers, "Page 3 of 12",
// "- 7 -", numbers of running headers confirmed across pages), and the item
// list with the furniture removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::layout {

namespace page_numbers {
// The margin bands of running lines on a page of Letter height or more: below
// the one, above the other.
constexpr float kBottomBand = 100.0f;
constexpr float kTopBand = 720.0f;
constexpr float kBandPageHeight = 792.0f;
}  // namespace page_numbers

// A page's margin bands. A page of Letter height or more (A4 included) has
// the fixed bands; a smaller one (A5) has them scaled to its height, from
// its box's foot, so that a head set in its margin lies in its band.
struct MarginBands {
  float bottom = page_numbers::kBottomBand, top = page_numbers::kTopBand;
  bool holds(float y) const { return y < bottom || y > top; }
};
inline MarginBands margin_bands(float box_y0, float box_y1) {
  const float height = box_y1 - box_y0;
  if (!(height > 0) || !(height < page_numbers::kBandPageHeight)) return {};
  const float scale = height / page_numbers::kBandPageHeight;
  return {box_y0 + page_numbers::kBottomBand * scale, box_y0 + page_numbers::kTopBand * scale};
}
// The bands of each page; a page not listed has the fixed bands.
using PageBands = std::map<std::uint32_t, MarginBands>;
inline MarginBands bands_of(const PageBands& bands, std::uint32_t page) {
  const auto it = bands.find(page);
  return it == bands.end() ? MarginBands{} : it->second;
}

// One flag per item of the document, both all false to begin with.
struct PageNumberMarks {
  std::vector<bool> in_text;    // a candidate that reads as part of running text
  std::vector<bool> furniture;  // confirmed page furniture
};

// One line of a page that carries a number at an edge, keyed by its text with
// the numbers left out; repeated across pages it is a running header.
struct RunningLineOccurrence {
  std::uint32_t page = 0;
  float y = 0;
  std::vector<std::pair<std::size_t, std::uint32_t>> edge_numbers;  // (item, value)
};

// `candidates` holds one margin page number (or none) per item.
PageNumberMarks analyze_page_numbers(const std::vector<common::TextItem>& items,
                                     const std::vector<std::optional<std::uint32_t>>& candidates,
                                     std::uint32_t page_count);

// One flag per item: true for an item to remove as a page number.
std::vector<bool> page_number_mask(const std::vector<common::TextItem>& items, std::uint32_t page_count,
                                   const PageBands& bands = {});

struct StrippedPageItems {
  std::vector<common::TextItem> items;              // kept, in input order
  std::set<std::uint32_t> pages_with_numbers;  // pages something was removed from
  std::vector<bool> number_mask;            // one flag per input item
};
StrippedPageItems group_page_items(std::vector<common::TextItem> items, std::uint32_t page_count,
                                   const PageBands& bands = {});

// Candidate tables of the alternating-sides confirmation.
using SideOffsetKey = std::tuple<std::uint32_t, std::uint8_t, std::int64_t>;  // page, side, offset
using SideOffsetTable = std::map<SideOffsetKey, std::vector<std::size_t>>;

// On page p - 1, then p + 1: the first item under (that page, the side
// opposite to `side`, `offset`) at the height and font size of item `l`.
std::optional<std::size_t> find_adjacent_page_partner(const SideOffsetTable& table, const std::vector<common::TextItem>& items,
                                                      std::size_t l, std::uint32_t page, std::uint8_t side,
                                                      std::int64_t offset);

// The unflagged items in input order, in the input list's storage; the pages
// of the flagged ones go into `pages`. Items past the end of a short flag
// list are released too.
std::vector<common::TextItem> drop_flagged_items(std::vector<common::TextItem> items, const std::vector<bool>& flags,
                                         std::set<std::uint32_t>& pages);

}  // namespace folioscan::layout

// The document-wide page scans of a conversion: which pages with text hold a
// real table (contents lists aside) and which are laid out in two columns or
// more. Only presence counts; the tables found are dropped at once.
#pragma once

#include <cstdint>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/markdown/markdown_types.h"
#include "folioscan/tables/detector_memo.h"

namespace folioscan::intake {

struct PageScanInputs {
  const std::vector<common::TextItem>& items;  // extraction order
  const std::vector<common::PageRect>& rects;
  const std::vector<common::PageLine>& segments;
  const markdown::ChartRegions& figure_regions;
  float body_font_size = 12.0f;
  // Keeps the ruling-line and borderless detectors' results for the page
  // cascade, which often runs them again on the same band; none when null.
  tables::DetectorMemo* memo = nullptr;
};

// Page numbers that occur in the items, ascending, each once.
std::vector<std::uint32_t> distinct_item_pages(const std::vector<common::TextItem>& items);

// Per page and column band (the whole page when it has no column gutter),
// the first of the rectangle, ruling-line and text-alignment detectors that
// finds a real table makes the page a table page. Ascending.
std::vector<std::uint32_t> table_pages(const PageScanInputs& in, const std::vector<std::uint32_t>& pages);

// Pages whose layout-ordered items (those attached to a figure left out)
// form two columns or more. Ascending.
std::vector<std::uint32_t> multi_column_pages(const std::vector<common::TextItem>& layout_items,
                                              const markdown::ChartRegions& figure_regions,
                                              const std::vector<std::uint32_t>& pages,
                                              const std::vector<std::uint32_t>& table_pages);

}  // namespace folioscan::intake

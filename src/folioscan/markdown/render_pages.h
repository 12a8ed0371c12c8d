// The page Markdown driver: positioned text items, filled rectangles and
// ruling segments of one or more pages become one Markdown text. Per page it
// finds chart regions, the side-by-side split and the bands, and runs the
// table cascade; then it places image placeholders, joins tables continued
// over table-only pages, lays the leftover text out in lines, optionally
// removes page furniture and converts the lines.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "folioscan/layout/banded_layout.h"
#include "folioscan/markdown/convert/page_edges.h"
#include "folioscan/markdown/markdown_types.h"
#include "folioscan/markdown/struct_type.h"
#include "folioscan/markdown/table_detectors.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/detector_memo.h"
#include "folioscan/tables/detect_struct/struct_table.h"

namespace folioscan::markdown {

// What the caller knows of the document beyond the items; all optional.
struct RenderContext {
  // Passed to the layout unchanged (an absent page reads 0.1).
  layout::PageRatios page_layout_factors;
  // The structure tree's tables; they run first in every band's cascade.
  std::vector<tables::detect_struct::StructTable> struct_tables;
  // Page -> marked-content id -> structure type, from the same tree.
  std::optional<StructRoles> struct_roles;
  // Pages on which the layout's page analysis excluded items.
  std::optional<std::set<std::uint32_t>> excluded_item_pages;
  // One byte per input item (all kinds counted); 1 = excluded.
  std::optional<std::vector<std::uint8_t>> item_exclusion_flags;
  // Computed from the items, rectangles and segments when absent.
  std::optional<ChartRegions> chart_regions;
  // The rectangle clusters the caller's chart regions were found with, so
  // the page's steps need not cluster the same boxes again; the driver
  // keeps its own when absent.
  tables::detect_rects::RectClusterings* rect_clusterings = nullptr;
  // Results of the ruling-line and borderless detectors that the caller's
  // table scan kept, for the calls the cascade makes on the same inputs.
  tables::DetectorMemo* detector_memo = nullptr;
  std::uint32_t last_page = 0;
  // For a caller that converts page by page: the page's first and last
  // paragraphs, the last one's end marked in the text (page_edges.h).
  convert::PageEdges* page_edges = nullptr;
};

std::string render_pages(std::vector<common::TextItem> items, const MarkdownOptions& options,
                         const std::vector<common::PageRect>& rects, const std::vector<LineSegment>& segments,
                         const RenderContext& context);
// The same with the table detectors given.
std::string render_pages(std::vector<common::TextItem> items, const MarkdownOptions& options,
                         const std::vector<common::PageRect>& rects, const std::vector<LineSegment>& segments,
                         const RenderContext& context, const TableDetectorSet& detectors);

// Pre-extracted items of a whole document: the last page is the highest
// page number among them.
std::string render_items(std::vector<common::TextItem> items, const MarkdownOptions& options,
                         const std::vector<common::PageRect>& rects);
std::string render_items_upto(std::vector<common::TextItem> items, const MarkdownOptions& options,
                              const std::vector<common::PageRect>& rects, std::uint32_t last_page);

// The median of the items' font sizes (the mean of the middle two for an
// even count; NaN sizes left out); none for no sized item.
std::optional<float> median_font_size(const std::vector<common::TextItem>& items);

}  // namespace folioscan::markdown

// The table detectors the page cascade runs beside the rectangle and
// ruling-line ones, and the renderer of accepted tables, as one record: the
// driver uses the converter's own set, tests hand in their own to drive the
// cascade with tables of their choosing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/markdown/markdown_types.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/detected_table.h"

namespace folioscan::markdown {

using common::DetectedTable;

struct TableDetectorSet {
  // The structure tree's tables among a band's items on a page; unset when
  // the caller read no tree, which leaves the cascade without this step.
  std::function<std::vector<DetectedTable>(const std::vector<common::TextItem>&, std::uint32_t)> structure;
  // A hint region's items and rectangles.
  std::function<std::optional<DetectedTable>(const std::vector<common::TextItem>&,
                                             const std::vector<tables::detect_rects::RectBox>&)>
      hint;
  // Items, base font size, small-font pass only, the page's text width.
  std::function<std::vector<DetectedTable>(const std::vector<common::TextItem>&, float, bool, float)> heuristic;
  std::function<std::optional<DetectedTable>(const std::vector<common::TextItem>&, std::uint32_t)> column;
  std::function<std::string(const DetectedTable&)> render;
};

// The separator of a contents list's title and page in the Markdown, the
// form the post-processing gives every dot leader.
inline constexpr std::string_view kContentsLeader = " ... ";
// A table's Markdown: the table renderer's text with no tab left in it.
std::string markdown_table_text(const DetectedTable& table);

// The converter's detectors and Markdown table renderer.
const TableDetectorSet& default_table_detectors();

}  // namespace folioscan::markdown

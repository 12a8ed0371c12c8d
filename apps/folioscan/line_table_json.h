// The ruling-line detector in dump-items: the detector the extraction is
// given, and the --tables lines of its tables and dense rule-grid regions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folioscan/extractor/document_extraction.h"

namespace folioscan::cli {

extractor::LineTableDetector line_table_detector();

// `lines` are the page's own segments; table item indices point into `items`.
// Tables sharing an item with one of `claimed` (the rectangle detector's) are
// left out.
void append_line_table_lines(std::string& out, std::uint32_t page, const std::vector<common::TextItem>& items,
                             const std::vector<common::PageLine>& lines,
                             const std::vector<common::PageRect>& rects,
                             const std::vector<common::DetectedTable>& claimed);

}  // namespace folioscan::cli

// The --tables lines of dump-items: the rectangle detector's tables, hint
// regions and chart regions of one page, and the detector the extraction is
// given so that table rules lose their underline marks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folioscan/extractor/document_extraction.h"

namespace folioscan::cli {

extractor::TableDetectors table_detectors();

// One JSON line for a table, tagged with the detector that found it.
void append_table_line(std::string& out, std::uint32_t page, const char* detector, const common::DetectedTable& t);

// `items` are the page's item lines in order; table item indices point into
// them. Returns the tables written.
std::vector<common::DetectedTable> append_table_lines(std::string& out, std::uint32_t page, const std::vector<common::TextItem>& items,
                                                        const std::vector<common::PageRect>& rects);

}  // namespace folioscan::cli

// The --lines stage of dump-items: the extracted items with page numbers
// stripped, laid out into lines, printed per page as the page's columns and
// then one JSON line per text line in reading order; last the pages that
// page numbers were removed from.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "folioscan/extractor/document_extraction.h"

namespace folioscan::cli {

struct LinesOptions {
  std::optional<std::set<std::uint32_t>> pages_wanted;
  std::uint32_t page_count = 0;
  bool keep_page_numbers = false;
};

// Appends the output to `out`; `page_done` is called after each page so the
// caller can write out what has gathered.
void write_layout_lines(extractor::DocumentExtraction extraction, const LinesOptions& options, std::string& out,
                        const std::function<void(std::string&)>& page_done);

}  // namespace folioscan::cli

// One JSON line per text item, rectangle list and line list, written straight
// into a buffer (dump-items prints a line for every run of a document, so the
// writer avoids building a JSON tree per item). Floats are written in their
// shortest exact form; invalid UTF-8 becomes U+FFFD; non-finite numbers null.
#pragma once

#include <string>
#include <vector>

#include "folioscan/extractor/text_item.h"

namespace folioscan::cli {

void append_item_line(std::string& out, const extractor::TextItem& item);
void append_rects_line(std::string& out, std::uint32_t page, const std::vector<const extractor::PageRect*>& rects);
void append_lines_line(std::string& out, std::uint32_t page, const std::vector<const extractor::PageLine*>& lines);

}  // namespace folioscan::cli

// One JSON line per text item, rectangle list and line list, written straight
// into a buffer (dump-items prints a line for every run of a document, so the
// writer avoids building a JSON tree per item). Floats are written in their
// shortest exact form; invalid UTF-8 becomes U+FFFD; non-finite numbers null.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::cli {

// A float in its shortest exact form (null when not finite); a string as JSON.
void append_float(std::string& out, float v);
void append_string(std::string& out, std::string_view s);

void append_item_line(std::string& out, const common::TextItem& item);
void append_rects_line(std::string& out, std::uint32_t page, const std::vector<const common::PageRect*>& rects);
void append_lines_line(std::string& out, std::uint32_t page, const std::vector<const common::PageLine*>& lines);
// {"glyph_records":NAME,"counts":[codes,fallback_resolved,unmapped]}
void append_glyph_totals_line(std::string& out, std::string_view name, const std::array<std::uint32_t, 3>& counts);

}  // namespace folioscan::cli

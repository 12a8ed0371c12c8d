// Whether a loaded document's cross-reference offsets point at their objects.
//
// A file whose bytes moved after its table was written (a line added near the
// top, line ends rewritten in transit) still loads: the table parses, and the
// reader finds out only when it reads an object at a stale offset, which then
// resolves as missing and takes its page's text with it. Checking every
// offset once is cheap beside the conversion, and tells when the table must
// be rebuilt by scanning the file for its objects.
#pragma once

#include <string_view>

#include "folioscan/pdf/document.h"

namespace folioscan::intake {

// Every in-use entry stored in the file itself stands at "N G obj" of its own
// number and generation, after white space and comments.
bool xref_offsets_hold(const pdf::Document& doc);

// Whether `bytes` at `offset` begin the header "number generation obj".
bool object_header_at(std::string_view bytes, std::int64_t offset, std::uint32_t number, std::uint32_t generation);

}  // namespace folioscan::intake

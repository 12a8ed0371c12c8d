// The whole-token test of the page classification's operator scan: does an
// operator keyword stand at a position of the content bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace folioscan::detector::content_scan {

// The bytes at `pos` spell `name`, the byte before is absent, white space,
// ")", ">" or "]", and the byte after is absent, white space, "%", "(", "/",
// "<" or "[". `pos` is at most the length of the content.
bool operator_at(std::string_view content, std::size_t pos, std::string_view name);

}  // namespace folioscan::detector::content_scan

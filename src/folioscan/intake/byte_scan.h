// Small byte-level readers the intake repairs share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace folioscan::intake {

// The digit run starting exactly at `pos` as an unsigned 64-bit value and the
// position just past it; nothing without a digit there or when it overflows.
std::optional<std::pair<std::uint64_t, std::size_t>> parse_uint_at(std::string_view bytes, std::size_t pos);

// PDF white space: 9, 10, 12, 13 and 32 (NUL does not count here).
inline bool is_pdf_whitespace(unsigned char b) { return b == 9 || b == 10 || b == 12 || b == 13 || b == 32; }

// First position of `needle` in `haystack`; nothing when absent or longer.
std::optional<std::size_t> find_bytes(std::string_view haystack, std::string_view needle);

}  // namespace folioscan::intake

// Byte tests and plain searches over content-stream bytes, shared by the
// content scans: content white space (NUL included, unlike the file syntax),
// hexadecimal digits, the token boundary before an operator, and a bounded
// forward search for one byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace folioscan::common {

// White space inside content streams: 0, 9, 10, 12, 13 and 32.
constexpr bool is_content_white_space(unsigned char b) {
  return b == 0x00 || b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20;
}

constexpr bool is_hex_digit(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}

// The value of a hexadecimal digit; -1 for any other byte.
constexpr int hex_digit_value(unsigned char b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

// A token may start at `pos`: it is 0, or the byte before it is content white
// space or ends a string, a hexadecimal string or an array.
constexpr bool is_token_boundary_before(std::string_view content, std::size_t pos) {
  if (pos == 0) return true;
  if (pos > content.size()) return false;
  const auto b = static_cast<unsigned char>(content[pos - 1]);
  return is_content_white_space(b) || b == ')' || b == '>' || b == ']';
}

// The first index after `pos` and before `limit` (clamped to the content) that
// holds `byte`; nothing when there is none.
constexpr std::optional<std::size_t> find_byte_forward(std::string_view content, std::size_t pos, std::size_t limit,
                                                       char byte) {
  const std::size_t end = limit < content.size() ? limit : content.size();
  for (std::size_t i = pos + 1; i < end; ++i)
    if (content[i] == byte) return i;
  return std::nullopt;
}

}  // namespace folioscan::common

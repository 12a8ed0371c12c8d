// Byte-level readers of the intake repairs.
#include "folioscan/intake/byte_scan.h"

#include <limits>

namespace folioscan::intake {

std::optional<std::pair<std::uint64_t, std::size_t>> parse_uint_at(std::string_view bytes, std::size_t pos) {
  if (pos >= bytes.size()) return std::nullopt;
  std::size_t i = pos;
  std::uint64_t value = 0;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
    const auto digit = static_cast<std::uint64_t>(bytes[i] - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap silently. For digit 5 the
    // limit is 1844674407370955161, so 18446744073709551615 still parses, while a final 6 lowers
    // the limit by one and gives nothing.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
    ++i;
  }
  // Without this, a non-digit at `pos` would read as the number 0.
  if (i == pos) return std::nullopt;
  return std::pair{value, i};
}

// An empty needle is found at 0, even in an empty haystack.
std::optional<std::size_t> find_bytes(std::string_view haystack, std::string_view needle) {
  if (haystack.size() < needle.size()) return std::nullopt;
  const auto at = haystack.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

}  // namespace folioscan::intake

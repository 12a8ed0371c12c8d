// Code point counts of TrueType cmap subtables.
#include "folioscan/fonts/cmap_subtable.h"

namespace folioscan::fonts {
namespace {

// Adds up the inclusive lengths of a subtable's segments or groups, reading big-endian fields
// through a helper that checks no bounds, so callers test the size first.
std::uint32_t be(std::string_view b, std::size_t at, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

}  // namespace

std::uint32_t cmap_subtable_code_points(std::string_view t) {
  if (t.size() < 2) return 0;
  const std::uint32_t format = be(t, 0, 2);
  std::uint32_t sum = 0;
  if (format == 4) {
    if (t.size() < 14) return 0;
    const std::size_t segs = be(t, 6, 2) / 2;
    // With 3 segments the ends begin at 14 and the starts at 14 + 6 + 2 = 22. Checking the start's
    // bounds therefore covers the end too.
    const std::size_t ends = 14, starts = ends + 2 * segs + 2;  // after the reserved pad
    for (std::size_t i = 0; i < segs && starts + 2 * i + 2 <= t.size(); ++i) {
      const std::uint32_t end = be(t, ends + 2 * i, 2), start = be(t, starts + 2 * i, 2);
      if (start == 0xFFFF && end == 0xFFFF) break;
      // Both ends are inclusive: 0x41 to 0x5A adds 26. A reversed segment adds nothing.
      if (end >= start) sum += end - start + 1;
    }
  } else if (format == 12 || format == 13) {
    if (t.size() < 16) return 0;
    const std::uint32_t groups = be(t, 12, 4);
    for (std::uint32_t g = 0; g < groups && 16 + 12 * std::size_t{g} + 12 <= t.size(); ++g) {
      const std::size_t at = 16 + 12 * std::size_t{g};
      const std::uint32_t start = be(t, at, 4), end = be(t, at + 4, 4);
      if (end >= start) sum += end - start + 1;
    }
  }
  return sum;
}

}  // namespace folioscan::fonts

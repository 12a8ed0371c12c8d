// Generated advance widths of the standard 14 fonts (nine tables; the oblique
// and bold-oblique Courier and Helvetica share their upright tables).
#pragma once

#include <cstddef>
#include <cstdint>

namespace folioscan::fonts {

struct CharWidth {
  std::uint32_t ch;
  std::uint16_t width;  // thousandths of text space
};

struct Standard14Metrics {
  const char* name;
  const CharWidth* pairs;  // sorted by ch
  std::size_t count;
};

// Courier, Helvetica, Helvetica-Bold, Times-Roman, Times-Bold, Times-Italic,
// Times-BoldItalic, Symbol, ZapfDingbats.
extern const Standard14Metrics kStandard14Tables[9];

}  // namespace folioscan::fonts

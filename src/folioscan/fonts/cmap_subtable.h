// The number of code points a TrueType cmap subtable maps.
#pragma once

#include <cstdint>
#include <string_view>

namespace folioscan::fonts {

// The code points a cmap subtable of format 4, 12 or 13 maps (its bytes from
// the format field on); 0 for other formats. Wraps at 32 bits.
std::uint32_t cmap_subtable_code_points(std::string_view subtable);

}  // namespace folioscan::fonts

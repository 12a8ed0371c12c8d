// Code-map queries of the simple-font code table.
#include "folioscan/fonts/code_map_routines.h"

#include "folioscan/fonts/code_tables.h"

namespace folioscan::fonts {

// Filters codes in input order by one test each: absence from a byte-keyed map, or a usable text
// in a ToUnicode map.
std::vector<std::uint8_t> bytes_missing_from_code_map(std::span<const std::uint8_t> bytes,
                                                      const std::map<std::uint8_t, std::string>& map) {
  std::vector<std::uint8_t> out;
  for (auto b : bytes)
    if (!map.contains(b)) out.push_back(b);
  return out;
}

std::vector<std::uint8_t> clean_codes_in_range(std::uint8_t first, std::uint8_t last, const fonts::tounicode::CMap& map) {
  std::vector<std::uint8_t> out;
  // The counter is wider than a byte; with last = 255 a byte would wrap to 0 and never end.
  for (unsigned c = first; c <= last; ++c)
    if (decode_bytes_checked(map, static_cast<std::uint8_t>(c))) out.push_back(static_cast<std::uint8_t>(c));
  return out;
}

}  // namespace folioscan::fonts

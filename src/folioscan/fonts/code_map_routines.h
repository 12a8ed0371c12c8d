// Code-map queries of the simple-font code table: the shown bytes a font's
// byte-keyed code-to-text map lacks, and the one-byte codes of a range that
// its ToUnicode map decodes cleanly.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "folioscan/fonts/cmap.h"

namespace folioscan::fonts {

// The bytes, in order and with repeats, that are no key of the map.
std::vector<std::uint8_t> bytes_missing_from_code_map(std::span<const std::uint8_t> bytes,
                                                      const std::map<std::uint8_t, std::string>& map);
// The codes first..last (none when first > last) that decode to a non-empty
// text without U+FFFD.
std::vector<std::uint8_t> clean_codes_in_range(std::uint8_t first, std::uint8_t last, const fonts::tounicode::CMap& map);

}  // namespace folioscan::fonts

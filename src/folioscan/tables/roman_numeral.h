// Lowercase-insensitive roman numerals of page numbers and contents lists
// ("xiv", "XIV"): the letters i, v, x, l and c, in canonical form only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace folioscan::tables {

// The value of the trimmed text when it is a canonical roman numeral of 1 to 8
// letters ("iiii" is not: its canonical form is "iv"); none otherwise.
std::optional<std::uint32_t> is_roman_numeral(std::string_view text);

}  // namespace folioscan::tables

// Glyph names to Unicode: the process-wide glyph name map (Adobe Glyph List,
// ITC Zapf Dingbats list, TeX's sized math names and a few more), built once on
// first use, and the two conversions over it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folioscan::fonts::glyph_names {

// 4,528 generated names plus four added at initialisation.
inline constexpr std::size_t kGlyphNameMapSize = 4532;

// Text of a glyph name: variant suffixes cut, ligature names split at '_',
// "uniXXXX..." and "uXXXX[XX]" forms read, a few two-letter ligatures, and
// last the names of TeX's math and AMS fonts that the glyph list lacks
// ("negationslash", "lessornotequal", "epsilon1", ...).
std::optional<std::string> glyph_name_to_text(std::string_view name);
// A single character: the whole name, then the part before the first '.',
// then the uni and u forms (no ligatures).
std::optional<char32_t> glyph_name_to_unicode(std::string_view name);

std::size_t glyph_name_map_size();

}  // namespace folioscan::fonts::glyph_names

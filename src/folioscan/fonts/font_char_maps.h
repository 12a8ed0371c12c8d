// Per-font candidate character maps and the document-wide table of them.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "folioscan/fonts/cmap.h"

namespace folioscan::fonts::tounicode {

struct FontCharMaps {
  CMapPtr primary;
  CMapPtr secondary;
  CMapPtr tertiary;
};

// Keyed by the object number of a ToUnicode stream, or of an embedded program
// (or descendant font) for fonts without one.
using DocumentCharMaps = std::unordered_map<std::uint32_t, FontCharMaps>;

}  // namespace folioscan::fonts::tounicode

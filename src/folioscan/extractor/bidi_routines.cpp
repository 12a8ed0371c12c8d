// Strong directions from ICU's bidi classes, and per-character entries.
#include "folioscan/extractor/bidi_routines.h"

#include <unicode/uchar.h>

#include "folioscan/extractor/char_classes.h"

namespace folioscan::extractor::bidi {

// Turns text into the plain character data the bidi stage works on: a direction flag for each
// strong character, or an entry for each character. Flags can be fewer than the characters, so a
// flag's index is not a character position.
std::vector<bool> strong_direction_flags(const std::vector<char32_t>& chars) {
  std::vector<bool> out;
  for (char32_t c : chars) {
    if (c == 0xFFFE) continue;
    switch (u_charDirection(static_cast<UChar32>(c))) {
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
        out.push_back(true);
        break;
      case U_LEFT_TO_RIGHT:
        out.push_back(false);
        break;
      default:
        break;
    }
  }
  return out;
}

void char_entries(std::string_view text, std::optional<std::size_t> item, std::vector<CharEntry>& out) {
  for (char32_t c : chars::to_u32(text)) out.push_back(CharEntry{item, c});
}

}  // namespace folioscan::extractor::bidi

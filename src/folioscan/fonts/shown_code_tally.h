// The shown codes of a page weighed against the codes its fonts cannot
// decode: a page needs its text recognised from the image only when too
// little of what it shows decodes, not because some font names a glyph by
// index at a code the page never shows.
#pragma once

#include <cstdint>
#include <string_view>

#include "folioscan/fonts/shown_text.h"

namespace folioscan::fonts {

// A text missing one character in four no longer reads; below that share the
// decoded text is kept and the few holes stay holes.
inline constexpr std::uint64_t kUndecodableShareDenominator = 4;

struct ShownCodeTally {
  std::uint64_t shown = 0;        // codes shown, one per byte of a one-byte font, per two bytes otherwise
  std::uint64_t undecodable = 0;  // of them, codes that nothing decodes

  void add(const ShownCodeTally& other) {
    shown += other.shown;
    undecodable += other.undecodable;
  }
  // At least a quarter of the shown codes decode to nothing.
  bool too_little_decodable() const {
    return undecodable > 0 && undecodable * kUndecodableShareDenominator >= shown;
  }
};

// Counts the codes of one shown string of the font named `resource_name`.
void tally_shown_codes(const FontTables& tables, std::string_view resource_name, std::string_view bytes,
                       ShownCodeTally& tally);

}  // namespace folioscan::fonts

// Small steps of the bidirectional-text stage: the strong directions of a
// paragraph's characters and the per-character entries that remember which
// item each character came from.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace folioscan::extractor::bidi {

// One character of a line, with the item it came from (none for a separator
// the stage inserts itself).
struct CharEntry {
  std::optional<std::size_t> item;
  char32_t ch = 0;
};

// For each character with a strong direction, in order: true for
// right-to-left (bidi classes R and AL), false for left-to-right (L). Weak and
// neutral characters, and the glyph boundary U+FFFE, add nothing.
std::vector<bool> strong_direction_flags(const std::vector<char32_t>& chars);

// Appends one entry per character of the UTF-8 text, each with `item`.
void char_entries(std::string_view text, std::optional<std::size_t> item, std::vector<CharEntry>& out);

}  // namespace folioscan::extractor::bidi

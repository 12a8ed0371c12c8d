// Right-to-left text: embedding levels from ICU's bidirectional algorithm, and the
// display reordering (rules L2 and L4) applied run by run with clusters, so that a
// combining mark stays behind its base and the characters of one glyph (joined by
// U+FFFE) keep their order. The careful conversion of visual lines to logical order,
// which checks its candidates with this reordering, is bidi_paragraph.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/extractor/bidi_routines.h"

namespace folioscan::extractor::bidi {

// One level per source position (n of them) for a right-to-left (level 1) or
// left-to-right (level 0) paragraph. Each entry whose `item` is set reports its level at
// that index (which must be below n); untagged entries only steer the resolution.
// Positions no entry reports keep the paragraph level.
std::vector<std::uint8_t> resolve_levels(const std::vector<CharEntry>& entries, bool rtl_paragraph, std::size_t n);

// Reverses order[start, end) by clusters: a combining mark stays behind its
// base, characters joined by U+FFFE keep their order. `chars` is indexed by
// the positions the order holds.
void reverse_run_by_clusters(std::vector<std::size_t>& order, std::size_t start, std::size_t end,
                             const std::vector<char32_t>& chars);
// Reverses by clusters every maximal run of order entries at level k or above.
void reverse_runs_at_level(std::vector<std::size_t>& order, const std::vector<char32_t>& chars,
                           const std::vector<std::uint8_t>& levels, unsigned k);
// The inverse of the display reordering: the runs reversed from level 1 up.
void undo_display_reordering(std::vector<std::size_t>& order, const std::vector<char32_t>& chars,
                             const std::vector<std::uint8_t>& levels);

// The characters reordered by their levels, clusters kept whole, characters that end at
// an odd level mirrored. U+FFFE is carried through.
std::vector<char32_t> reorder_by_levels(const std::vector<char32_t>& chars, bool rtl_paragraph);

// reorder_by_levels over the characters of a UTF-8 text.
std::string reorder_text(std::string_view text, bool rtl_paragraph);

}  // namespace folioscan::extractor::bidi

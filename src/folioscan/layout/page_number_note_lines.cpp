// Note numbers at the starts of note lines: Writer sets a note's number in
// the note's own size on its first line's baseline, its text a tab stop to
// the right, and the lines of a column's notes under each other at a
// column's foot, where the margin band holds them. Such a figure starts its
// note; it is no page number (`in_text`).
#include <algorithm>
#include <cmath>
#include <map>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/page_number_passes.h"

namespace folioscan::layout::page_numbers {
namespace {

// The note's words share the number's baseline within this share of its
// size, are set in its size within this share, and start at most this many
// of its sizes right of it.
constexpr float kBaselineShare = 0.25f;
constexpr float kSizeShare = 0.15f;
constexpr float kMaxTextGapSizes = 3.0f;
// The note goes on below at its words' left edge, or the next note starts
// below or above at the number's: within this many line pitches (1.2 sizes).
constexpr float kMaxStackPitches = 2.5f;
constexpr float kPitchSizes = 1.2f;
constexpr float kEdgeMatch = 1.0f;
// Each number looks at every line of its page: a page of more lone margin
// numbers than this (a hostile file's) is left to the other rules.
constexpr std::size_t kMaxPageNumbers = 200;

bool holds_letter(std::string_view t) {
  for (char32_t c : extractor::chars::to_u32(t))
    if (extractor::chars::is_letter(c)) return true;
  return false;
}

bool is_words(const common::TextItem& it) {
  if (it.kind != common::TextItemKind::Text && it.kind != common::TextItemKind::FormField) return false;
  return std::isfinite(it.y) && std::isfinite(it.x) && holds_letter(it.text);
}

}  // namespace

void mark_note_line_starts(const std::vector<common::TextItem>& items, const Candidates& cands, PageNumberMarks& marks) {
  std::map<std::uint32_t, std::vector<std::size_t>> numbers, words;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (cands[i] && !marks.in_text[i] && !marks.furniture[i] && std::isfinite(items[i].y)) numbers[items[i].page].push_back(i);
    else if (!cands[i] && is_words(items[i])) words[items[i].page].push_back(i);
  }
  for (const auto& [page, nums] : numbers) {
    const auto found = words.find(page);
    if (found == words.end() || nums.size() > kMaxPageNumbers) continue;
    const auto& texts = found->second;
    // The words that start right of number `m` on its baseline: its note's first line.
    const auto first_line = [&](std::size_t m) -> std::optional<std::size_t> {
      const auto& n = items[m];
      const float size = n.font_size, right = n.x + extractor::effective_item_width(n);
      if (!(size > 0)) return std::nullopt;
      std::optional<std::size_t> best;
      for (std::size_t t : texts) {
        const auto& w = items[t];
        const float gap = w.x - right;
        if (!(std::fabs(w.y - n.y) <= kBaselineShare * size) || !(std::fabs(w.font_size - size) <= kSizeShare * size) ||
            !(gap >= -kEdgeMatch && gap <= kMaxTextGapSizes * size))
          continue;
        if (!best || w.x < items[*best].x) best = t;
      }
      return best;
    };
    std::map<std::size_t, std::size_t> starts;  // number -> its note's first words
    for (std::size_t m : nums)
      if (const auto t = first_line(m)) starts.emplace(m, *t);
    for (const auto& [m, t] : starts) {
      const float reach = kMaxStackPitches * kPitchSizes * items[m].font_size;
      const auto near = [&](float y) { return std::fabs(y - items[m].y) >= kBaselineShare * items[m].font_size && std::fabs(y - items[m].y) <= reach; };
      // The note wraps to its words' edge below ...
      const bool wraps = std::any_of(texts.begin(), texts.end(), [&](std::size_t o) {
        return o != t && items[o].y < items[m].y && near(items[o].y) && std::fabs(items[o].x - items[t].x) <= kEdgeMatch;
      });
      // ... or another note starts at the number's edge above or below.
      const bool stacked = std::any_of(starts.begin(), starts.end(), [&](const auto& other) {
        return other.first != m && near(items[other.first].y) && std::fabs(items[other.first].x - items[m].x) <= kEdgeMatch;
      });
      if (wraps || stacked) marks.in_text[m] = true;
    }
  }
}

}  // namespace folioscan::layout::page_numbers

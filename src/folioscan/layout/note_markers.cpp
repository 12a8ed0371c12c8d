// Note markers among the margin numbers: a footnote's "2" sits raised and in
// a smaller size directly before (or after) the words of its note, often on
// a row of its own because of its rise. A page number stands apart from the
// text, so such a figure is read as part of the text (`in_text`); the
// cross-page passes that run after this one may still confirm it as furniture.
#include <algorithm>
#include <cmath>
#include <map>

#include "base/text/unicode_space.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/page_number_passes.h"

namespace folioscan::layout::page_numbers {
namespace {

// A marker is smaller than its text by at least this share of the text's size.
constexpr float kMaxMarkerSizeShare = 0.9f;
// Its baseline lies above the text's by at least this (in points: rows closer
// than 3 points share a row and the in-line rules judge them) ...
constexpr float kMinRise = 1.0f;
// ... and by at most this share of the text's font size.
constexpr float kMaxRiseSizes = 1.2f;
// The white between the marker's box and the text's, in text font sizes.
constexpr float kMaxGapSizes = 0.6f;

// Words of the page, or a number the in-line rules read as part of them (a
// footnote's text may begin with "2021").
bool is_page_text(const common::TextItem& it) {
  if (it.kind != common::TextItemKind::Text && it.kind != common::TextItemKind::FormField) return false;
  return !base::text::trim_white_space(it.text).empty();
}

// `text` is a run of words that `marker` stands raised beside or just above.
bool marks_text(const common::TextItem& marker, const common::TextItem& text) {
  const float size = text.font_size;
  if (!(size > 0) || !(marker.font_size > 0) || marker.font_size > kMaxMarkerSizeShare * size) return false;
  const float rise = marker.y - text.y;
  if (!(rise >= kMinRise && rise <= kMaxRiseSizes * size)) return false;
  const float m_left = marker.x, m_right = marker.x + extractor::effective_item_width(marker);
  const float t_left = text.x, t_right = text.x + extractor::effective_item_width(text);
  const float gap = std::fmax(t_left - m_right, m_left - t_right);  // negative where the boxes overlap
  return gap <= kMaxGapSizes * size;
}

}  // namespace

void mark_note_markers(const std::vector<common::TextItem>& items, const Candidates& cands, PageNumberMarks& marks) {
  std::map<std::uint32_t, std::vector<std::size_t>> lone, texts;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (cands[i] && !marks.in_text[i]) {
      if (!marks.furniture[i]) lone[items[i].page].push_back(i);
    } else if (!marks.furniture[i] && is_page_text(items[i])) {
      texts[items[i].page].push_back(i);
    }
  }
  for (const auto& [page, markers] : lone) {
    const auto found = texts.find(page);
    if (found == texts.end()) continue;
    // Texts by baseline, so each marker looks only at the heights it could mark.
    std::vector<std::size_t> words = found->second;
    std::erase_if(words, [&](std::size_t t) { return !std::isfinite(items[t].y); });
    std::sort(words.begin(), words.end(), [&](std::size_t a, std::size_t b) { return items[a].y < items[b].y; });
    float largest = 0;
    for (std::size_t t : words) largest = std::fmax(largest, items[t].font_size);
    for (std::size_t m : markers) {
      if (!std::isfinite(items[m].y)) continue;
      auto it = std::lower_bound(words.begin(), words.end(), items[m].y - kMaxRiseSizes * largest,
                                 [&](std::size_t t, float y) { return items[t].y < y; });
      for (; it != words.end() && items[*it].y <= items[m].y - kMinRise; ++it)
        if (marks_text(items[m], items[*it])) {
          marks.in_text[m] = true;
          break;
        }
    }
  }
}

}  // namespace folioscan::layout::page_numbers

// Side-by-side runs inside a column.
//
// Each line is looked at once for the white inside it; a run grows while
// the next line is parted at the same x, so the work is linear in the items
// but for the sort of each line's items.
#include "folioscan/layout/side_by_side_runs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "folioscan/layout/item_measures.h"

namespace folioscan::layout {
namespace {

// White inside a line at least this wide, and this many ems of its text,
// may part two blocks; narrower white is a word space of justified text.
constexpr float kMinInnerGap = 6.0f;
constexpr float kMinInnerGapEms = 1.0f;
// The right parts of a run start together, and its left parts but one end
// together, within this.
constexpr float kBlockEdgeMatch = 2.0f;
// A run holds this many parted lines at least, each part this many words.
constexpr std::size_t kMinRunLines = 3;
constexpr std::size_t kMinPartWords = 2;
// Half a part's characters at least are letters: blocks of text, not a
// table's labels and figures.
constexpr float kMinLetterShare = 0.5f;
// Neighbouring lines of a run lie less than this many ems apart.
constexpr float kMaxLineStepEms = 3.0f;

struct Parting {
  float left_end = 0, right_start = 0;
  std::size_t first_right = 0;  // index of the first right item, items by x
};

float font_size_of(const TextLine& l) {
  float size = 0;
  for (const auto& it : l.items) size = std::max(size, std::isfinite(it.font_size) ? it.font_size : 0.0f);
  return size;
}

// The items of a line by x.
std::vector<const common::TextItem*> by_x(const TextLine& l) {
  std::vector<const common::TextItem*> v;
  for (const auto& it : l.items) v.push_back(&it);
  std::stable_sort(v.begin(), v.end(), [](const auto* a, const auto* b) { return a->x < b->x; });
  return v;
}

// Where the line is parted by white with text on both sides, the parting
// whose right part starts nearest `near` (any when none is given).
std::optional<Parting> parting_of(const TextLine& l, std::optional<float> near) {
  const auto items = by_x(l);
  if (items.size() < 2) return std::nullopt;
  const float min_gap = std::max(kMinInnerGap, kMinInnerGapEms * font_size_of(l));
  std::optional<Parting> best;
  float reach = -1;
  for (std::size_t k = 1; k < items.size(); ++k) {
    reach = std::max(reach, item_right(*items[k - 1]));
    if (!(items[k]->x - reach >= min_gap)) continue;
    WordCounts left, right;
    for (std::size_t i = 0; i < k; ++i) left.add(items[i]->text);
    for (std::size_t i = k; i < items.size(); ++i) right.add(items[i]->text);
    if (!left.wordy(kMinPartWords, kMinLetterShare) || !right.wordy(kMinPartWords, kMinLetterShare)) continue;
    const Parting p{reach, items[k]->x, k};
    if (!best || (near && std::fabs(p.right_start - *near) < std::fabs(best->right_start - *near))) best = p;
  }
  return best;
}

// Copies of the items left of the parting, or right of it.
TextLine block_part(const TextLine& l, float right_start, bool right) {
  TextLine out;
  out.y = l.y;
  out.page = l.page;
  out.word_gap_ratio = l.word_gap_ratio;
  for (const auto& it : l.items)
    if ((it.x >= right_start - kBlockEdgeMatch) == right) out.items.push_back(it);
  return out;
}

// A line's place, kept when the line itself has been moved on.
struct LinePlace {
  float y = 0, size = 0;
  std::uint32_t page = 0;
};

LinePlace place_of(const TextLine& l) { return {l.y, font_size_of(l), l.page}; }

bool near_below(const LinePlace& upper, const TextLine& lower) {
  const float step = upper.y - lower.y;
  return upper.page == lower.page && step > 0 && step < kMaxLineStepEms * std::max(upper.size, 1.0f);
}

}  // namespace

std::vector<TextLine> read_side_by_side_runs(std::vector<TextLine> lines) {
  std::vector<TextLine> out;
  out.reserve(lines.size());
  std::size_t i = 0;
  while (i < lines.size()) {
    const auto first = parting_of(lines[i], std::nullopt);
    std::size_t end = i + 1;
    std::vector<Parting> run;
    if (first) {
      run.push_back(*first);
      while (end < lines.size() && near_below(place_of(lines[end - 1]), lines[end])) {
        const auto p = parting_of(lines[end], first->right_start);
        if (!p || std::fabs(p->right_start - first->right_start) > kBlockEdgeMatch) break;
        run.push_back(*p);
        ++end;
      }
    }
    float edge = -std::numeric_limits<float>::infinity();
    for (const auto& p : run) edge = std::max(edge, p.left_end);
    const auto ragged = std::count_if(run.begin(), run.end(), [&](const Parting& p) { return edge - p.left_end > kBlockEdgeMatch; });
    if (run.size() < kMinRunLines || ragged > 1) {
      out.push_back(std::move(lines[i]));
      ++i;
      continue;
    }
    const float gutter = first->right_start;
    std::vector<TextLine> left, right;
    for (std::size_t k = i; k < end; ++k) {
      left.push_back(block_part(lines[k], gutter, false));
      right.push_back(block_part(lines[k], gutter, true));
    }
    // Lines just below that hold one block's text go on with that block.
    LinePlace last = place_of(lines[end - 1]);
    while (end < lines.size() && near_below(last, lines[end])) {
      const auto& l = lines[end];
      const bool all_left = std::all_of(l.items.begin(), l.items.end(),
                                        [&](const auto& it) { return item_right(it) <= gutter - kMinInnerGap; });
      const bool all_right =
          std::all_of(l.items.begin(), l.items.end(), [&](const auto& it) { return it.x >= gutter - kBlockEdgeMatch; });
      if (l.items.empty() || (!all_left && !all_right)) break;
      last = place_of(l);
      (all_left ? left : right).push_back(std::move(lines[end]));
      ++end;
    }
    for (auto& l : left) out.push_back(std::move(l));
    for (auto& l : right) out.push_back(std::move(l));
    i = end;
  }
  return out;
}

}  // namespace folioscan::layout

// Footnotes under the columns, read after them.
#include "folioscan/layout/foot_notes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/char_classes.h"

namespace folioscan::layout {
namespace {

// A note is set at most this share of the body's size, and stands at least
// this many body sizes below the lowest line of body text.
constexpr float kNoteSizeShare = 0.9f;
constexpr float kNoteDropSizes = 0.5f;
// A note's wrapped line follows its first within this many body sizes.
constexpr float kWrappedNoteSizes = 1.6f;

float line_size(const TextLine& l) {
  float size = 0;
  for (const auto& it : l.items) size = std::fmax(size, it.font_size);
  return size;
}

// A note's first line begins with its marker: a figure (raised or not), a
// superscript figure, or one of the reference marks.
bool starts_with_marker(const TextLine& l) {
  if (l.items.empty()) return false;
  const std::u32string t = extractor::chars::to_u32(l.items.front().text);
  for (char32_t c : t) {
    if (extractor::chars::is_white_space(c)) continue;
    if (c >= U'0' && c <= U'9') return true;
    if (c == U'\u00B9' || c == U'\u00B2' || c == U'\u00B3' || (c >= U'\u2070' && c <= U'\u2079')) return true;
    return c == U'*' || c == U'\u2020' || c == U'\u2021' || c == U'\u00A7' || c == U'\u00B6';
  }
  return false;
}

}  // namespace

void take_foot_notes(std::vector<std::vector<TextLine>>& col_lines, std::vector<TextLine>& span_lines) {
  std::vector<float> sizes;
  std::size_t filled = 0;
  for (const auto& col : col_lines) {
    filled += !col.empty();
    for (const auto& l : col) sizes.push_back(line_size(l));
  }
  if (filled < 2 || sizes.empty()) return;
  common::sort_f32_asc(sizes);
  const float body = sizes[sizes.size() / 2];
  if (!(body > 0)) return;
  // The lowest line of body text of all the columns.
  float floor = std::numeric_limits<float>::infinity();
  for (const auto& col : col_lines)
    for (const auto& l : col)
      if (line_size(l) > kNoteSizeShare * body) floor = std::fmin(floor, l.y);
  if (!std::isfinite(floor)) return;
  const float below = floor - kNoteDropSizes * body;
  // In one column only, the run of small lines under that floor, its top
  // line starting with a marker. Notes under several columns are each
  // column's own (the class's two columns set them so): read by height
  // they would interleave.
  std::size_t owner = col_lines.size();
  std::vector<std::size_t> run;
  for (std::size_t c = 0; c < col_lines.size(); ++c) {
    const auto& col = col_lines[c];
    std::vector<std::size_t> here;
    for (std::size_t i = 0; i < col.size(); ++i)
      if (col[i].y < below && line_size(col[i]) <= kNoteSizeShare * body) here.push_back(i);
    if (here.empty()) continue;
    if (owner != col_lines.size()) return;
    owner = c;
    run = std::move(here);
  }
  if (owner == col_lines.size()) return;
  auto& col = col_lines[owner];
  const auto top = std::max_element(run.begin(), run.end(), [&](std::size_t a, std::size_t b) {
    return common::total_less(col[a].y, col[b].y);
  });
  // A note set across the columns wraps its last words into the first
  // column: the run then opens with that wrapped line, under the marker.
  const float top_y = col[*top].y;
  const bool under_wide_note = std::any_of(span_lines.begin(), span_lines.end(), [&](const TextLine& l) {
    return l.y < below && l.y > top_y && l.y - top_y <= kWrappedNoteSizes * body &&
           line_size(l) <= kNoteSizeShare * body && starts_with_marker(l);
  });
  if (!starts_with_marker(col[*top]) && !under_wide_note) return;
  std::vector<TextLine> kept;
  std::size_t r = 0;
  for (std::size_t i = 0; i < col.size(); ++i) {
    if (r < run.size() && run[r] == i) {
      span_lines.push_back(std::move(col[i]));
      ++r;
    } else {
      kept.push_back(std::move(col[i]));
    }
  }
  col = std::move(kept);
}

}  // namespace folioscan::layout

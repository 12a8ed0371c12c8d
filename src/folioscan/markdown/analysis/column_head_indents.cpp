// Lines set in from the margin of the lines below them.
#include "folioscan/markdown/analysis/column_head_indents.h"

#include <cmath>
#include <cstddef>

#include "folioscan/markdown/analysis/paragraph_gaps.h"

namespace folioscan::markdown::analysis {
namespace {

// The margin is read from this many lines below; they must agree on it.
constexpr std::size_t kMarginLines = 3;
constexpr float kMarginSlackRatio = 0.25f;
constexpr float kMinHeadIndentRatio = 0.5f, kMaxHeadIndentRatio = 4.0f;

float left_of(const layout::TextLine &l) {
  return l.items.empty() ? 0.0f : l.items.front().x;
}

float right_of(const layout::TextLine &l) {
  float r = left_of(l);
  for (const auto &it : l.items)
    r = std::fmax(r, it.x + it.width);
  return r;
}

float size_of(const layout::TextLine &l) {
  return l.items.empty() ? 0.0f : l.items.front().font_size;
}

} // namespace

std::vector<bool>
indented_above_lines_below(const std::vector<layout::TextLine> &lines,
                           float base) {
  std::vector<bool> out(lines.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto &head = lines[i];
    if (head.items.empty())
      continue;
    const float x = left_of(head), right = right_of(head);
    // The lines that follow it in reading order, directly below within its
    // span: its column's next lines.
    float margin = 0;
    std::size_t seen = 0;
    bool agree = true;
    for (std::size_t j = i + 1; j < lines.size() && seen < kMarginLines; ++j) {
      const auto &l = lines[j];
      if (l.page != head.page || !(l.y < head.y) || l.items.empty() ||
          !same_block_size(size_of(l), size_of(head)))
        break;
      const float lx = left_of(l);
      if (!(lx < right && right_of(l) > x))
        break;
      if (seen == 0)
        margin = lx;
      else
        agree = agree && std::fabs(lx - margin) <= kMarginSlackRatio * base;
      ++seen;
    }
    if (seen < kMarginLines || !agree)
      continue;
    const float indent = x - margin;
    out[i] = indent >= kMinHeadIndentRatio * base &&
             indent <= kMaxHeadIndentRatio * base;
  }
  return out;
}

} // namespace folioscan::markdown::analysis

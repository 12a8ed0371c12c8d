// Paragraph starts by a first-line indent against the column's edges.
#include "folioscan/markdown/analysis/first_line_indents.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "folioscan/markdown/analysis/paragraph_gaps.h"

namespace folioscan::markdown::analysis {
namespace {

// The column's edges come from this many lines either side: enough for a
// page's column, and the pass stays linear.
constexpr std::ptrdiff_t kFrameWindow = 40;
// A paragraph indent lies 0.5 to 4 body sizes right of the margin.
constexpr float kMinIndentRatio = 0.5f, kMaxIndentRatio = 4.0f;
// The line above ends short of the column's right edge by half a body size.
constexpr float kFullLineSlackRatio = 0.5f;
// Slack for the line above lying right of the indented line (rounding).
constexpr float kSlackRatio = 0.25f;

struct Span {
  float left = 0, right = 0, size = 0;
};

Span span_of(const layout::TextLine& l) {
  Span s;
  if (l.items.empty()) return s;
  s.left = l.items.front().x;
  s.right = s.left;
  for (const auto& it : l.items) s.right = std::fmax(s.right, it.x + it.width);
  s.size = l.items.front().font_size;
  return s;
}

bool overlap(const Span& a, const Span& b) { return std::fmax(a.left, b.left) < std::fmin(a.right, b.right); }

}  // namespace

std::vector<bool> first_line_indent_starts(const std::vector<layout::TextLine>& lines, float base, float threshold) {
  const auto n = static_cast<std::ptrdiff_t>(lines.size());
  std::vector<bool> starts(lines.size(), false);
  std::vector<Span> spans;
  spans.reserve(lines.size());
  for (const auto& l : lines) spans.push_back(span_of(l));
  for (std::ptrdiff_t i = 1; i < n; ++i) {
    const auto& cur = lines[static_cast<std::size_t>(i)];
    const auto& prev = lines[static_cast<std::size_t>(i - 1)];
    const Span& c = spans[static_cast<std::size_t>(i)];
    const Span& p = spans[static_cast<std::size_t>(i - 1)];
    const float gap = prev.y - cur.y;
    if (cur.page != prev.page || !(gap > 0) || gap > threshold || !same_block_size(c.size, p.size) || !overlap(c, p) ||
        p.left > c.left + kSlackRatio * base)
      continue;
    // The column's edges: the lines of this size near by that share the
    // span of the indented line or of the line above.
    float left = std::fmin(c.left, p.left), right = std::fmax(c.right, p.right);
    const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(0, i - kFrameWindow);
    const std::ptrdiff_t hi = std::min(n, i + kFrameWindow + 1);
    for (std::ptrdiff_t j = lo; j < hi; ++j) {
      const auto& o = spans[static_cast<std::size_t>(j)];
      if (lines[static_cast<std::size_t>(j)].page != cur.page || !same_block_size(o.size, c.size)) continue;
      if (!overlap(o, c) && !overlap(o, p)) continue;
      left = std::fmin(left, o.left);
      right = std::fmax(right, o.right);
    }
    const float indent = c.left - left;
    const float width = right - left;
    if (indent < kMinIndentRatio * base || indent > kMaxIndentRatio * base || !(width > 0)) continue;
    // The line above ends clearly short of the edge (a full justified line
    // ends at it). Below a line at the same indent the indent alone may be a
    // block's (an item whose marker is drawn, not written): the paragraph
    // must go on at the margin.
    if (right - p.right <= kFullLineSlackRatio * base) continue;
    if (p.left > c.left - kMinIndentRatio * base) {
      if (i + 1 >= n) continue;
      const auto& next = lines[static_cast<std::size_t>(i + 1)];
      const Span& q = spans[static_cast<std::size_t>(i + 1)];
      const float below = cur.y - next.y;
      if (next.page != cur.page || !(below > 0) || below > threshold || !same_block_size(q.size, c.size) ||
          std::fabs(q.left - left) > kSlackRatio * base)
        continue;
    }
    starts[static_cast<std::size_t>(i)] = true;
  }
  return starts;
}

}  // namespace folioscan::markdown::analysis

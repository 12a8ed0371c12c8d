// Start edges of right-to-left lines from the edges their neighbours share,
// and the lines mirrored for the paragraph tests.
#include "folioscan/markdown/analysis/start_edges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>

#include "folioscan/layout/line_order.h"
#include "folioscan/markdown/analysis/paragraph_gaps.h"

namespace folioscan::markdown::analysis {
namespace {

// The neighbours come from this many lines either side: a page's column,
// and the pass stays linear.
constexpr std::ptrdiff_t kEdgeWindow = 40;
// A line is flush with an edge this many body sizes from it: a justified
// line's end, not a ragged one's.
constexpr float kFlushSlackRatio = 0.5f;

struct EdgeSpan {
  float left = 0, right = 0, size = 0;
  bool rtl = false;
};

EdgeSpan edge_span_of(const layout::TextLine& l, const std::string& text) {
  EdgeSpan s;
  if (l.items.empty()) return s;
  s.left = std::numeric_limits<float>::infinity();
  s.right = -std::numeric_limits<float>::infinity();
  for (const auto& it : l.items) {
    s.left = std::fmin(s.left, it.x);
    s.right = std::fmax(s.right, it.x + std::fmax(it.width, 0.0f));
  }
  s.size = l.items.front().font_size;
  s.rtl = reads_right_to_left(text);
  return s;
}

bool edge_spans_overlap(const EdgeSpan& a, const EdgeSpan& b) { return std::fmax(a.left, b.left) < std::fmin(a.right, b.right); }

}  // namespace

bool reads_right_to_left(std::string_view text) {
  layout::LetterCounts n;
  layout::add_letter_counts(text, n);
  return n.rtl > n.other;
}

std::vector<bool> lines_from_right(const std::vector<layout::TextLine>& lines, const std::vector<std::string>& texts,
                                   float base) {
  const auto n = static_cast<std::ptrdiff_t>(lines.size());
  std::vector<EdgeSpan> spans;
  spans.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) spans.push_back(edge_span_of(lines[i], i < texts.size() ? texts[i] : ""));
  std::vector<bool> from_right(lines.size(), false);
  const float slack = kFlushSlackRatio * base;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const EdgeSpan& c = spans[static_cast<std::size_t>(i)];
    if (!c.rtl || lines[static_cast<std::size_t>(i)].items.empty()) continue;
    const auto near = [&](std::ptrdiff_t j) {
      const EdgeSpan& o = spans[static_cast<std::size_t>(j)];
      return o.rtl && lines[static_cast<std::size_t>(j)].page == lines[static_cast<std::size_t>(i)].page &&
             same_block_size(o.size, c.size) && edge_spans_overlap(o, c);
    };
    const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(0, i - kEdgeWindow);
    const std::ptrdiff_t hi = std::min(n, i + kEdgeWindow + 1);
    float left = c.left, right = c.right;
    for (std::ptrdiff_t j = lo; j < hi; ++j) {
      if (!near(j)) continue;
      left = std::fmin(left, spans[static_cast<std::size_t>(j)].left);
      right = std::fmax(right, spans[static_cast<std::size_t>(j)].right);
    }
    std::size_t flush_left = 0, flush_right = 0;
    for (std::ptrdiff_t j = lo; j < hi; ++j) {
      if (!near(j)) continue;
      flush_left += spans[static_cast<std::size_t>(j)].left - left <= slack;
      flush_right += right - spans[static_cast<std::size_t>(j)].right <= slack;
    }
    from_right[static_cast<std::size_t>(i)] = flush_right >= flush_left;
  }
  return from_right;
}

std::vector<layout::TextLine> lines_measured_from_start(const std::vector<layout::TextLine>& lines,
                                                        const std::vector<bool>& from_right) {
  // Each page's lines span [lo, hi]; a mirrored line keeps within it.
  std::map<std::uint32_t, std::pair<float, float>> page_span;
  for (const auto& l : lines) {
    for (const auto& it : l.items) {
      auto [at, fresh] = page_span.emplace(l.page, std::pair{it.x, it.x + std::fmax(it.width, 0.0f)});
      if (!fresh) {
        at->second.first = std::fmin(at->second.first, it.x);
        at->second.second = std::fmax(at->second.second, it.x + std::fmax(it.width, 0.0f));
      }
    }
  }
  std::vector<layout::TextLine> out = lines;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto& items = out[i].items;
    if (i < from_right.size() && from_right[i]) {
      const auto [lo, hi] = page_span[out[i].page];
      for (auto& it : items) it.x = lo + hi - (it.x + std::fmax(it.width, 0.0f));
    }
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
  }
  return out;
}

}  // namespace folioscan::markdown::analysis

// Start edges of right-to-left lines from the edges their neighbours share,
// and the lines mirrored for the paragraph tests.
#include "folioscan/markdown/analysis/start_edges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <utility>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/layout/line_order.h"
#include "folioscan/markdown/analysis/line_text_tests.h"
#include "folioscan/markdown/analysis/paragraph_gaps.h"

namespace folioscan::markdown::analysis {
namespace {

// The neighbours come from this many lines either side: a page's column,
// and the pass stays linear.
constexpr std::ptrdiff_t kEdgeWindow = 40;
// A line is flush with an edge this many body sizes from it: a justified
// line's end, not a ragged one's.
constexpr float kFlushSlackRatio = 0.5f;
// Justified lines are flush at both edges but for a paragraph's first line
// at one and its last at the other; lines flush left half as often again as
// flush right are set from the left (a ragged right edge is flush at a few
// lines, a justified paragraph's last lines short at the right one in two or
// three).
constexpr std::size_t kFlushShareFactor = 2;
// Below it the next line starts at the margin (within this many body
// sizes) or at a paragraph indent (0.5 to 4 body sizes in).
constexpr float kEndMarginSlackRatio = 0.5f;
constexpr float kEndMinIndentRatio = 0.5f, kEndMaxIndentRatio = 4.0f;
// A line that ends its paragraph stops short of the edge by this share of
// the column above an indent; above a line at the margin by this share and
// by more than that line's first word and a word space (this share of a
// body size), which would have fitted (a ragged line wrapped before a long
// word stops an eighth short at most).
constexpr float kEndShortBeforeIndent = 0.1f;
constexpr float kEndShortBeforeMargin = 0.15f;
constexpr float kEndWordSpaceRatio = 0.25f;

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

// The width of the text's first word, the line's width shared out over its
// characters.
float first_word_share(const std::string& text, float width) {
  const std::u32string t = extractor::chars::to_u32(extractor::chars::trim(text));
  if (t.empty()) return 0;
  std::size_t word = 0;
  while (word < t.size() && !extractor::chars::is_white_space(t[word])) ++word;
  return width * static_cast<float>(word) / static_cast<float>(t.size());
}

// The lines about line i of n: [first, end).
std::pair<std::ptrdiff_t, std::ptrdiff_t> edge_window(std::ptrdiff_t i, std::ptrdiff_t n) {
  return {std::max<std::ptrdiff_t>(0, i - kEdgeWindow), std::min(n, i + kEdgeWindow + 1)};
}

// The edges of the column about line i: the extremes of `edges` and of the
// lines of the window that `near` takes.
template <class Near>
EdgeSpan column_edges(const std::vector<EdgeSpan>& spans, std::ptrdiff_t i, EdgeSpan edges, const Near& near) {
  const auto [lo, hi] = edge_window(i, static_cast<std::ptrdiff_t>(spans.size()));
  for (std::ptrdiff_t j = lo; j < hi; ++j) {
    if (!near(j)) continue;
    edges.left = std::fmin(edges.left, spans[static_cast<std::size_t>(j)].left);
    edges.right = std::fmax(edges.right, spans[static_cast<std::size_t>(j)].right);
  }
  return edges;
}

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
    const EdgeSpan column = column_edges(spans, i, c, near);
    const float left = column.left, right = column.right;
    const auto [lo, hi] = edge_window(i, n);
    std::size_t flush_left = 0, flush_right = 0;
    for (std::ptrdiff_t j = lo; j < hi; ++j) {
      if (!near(j)) continue;
      flush_left += spans[static_cast<std::size_t>(j)].left - left <= slack;
      flush_right += right - spans[static_cast<std::size_t>(j)].right <= slack;
    }
    from_right[static_cast<std::size_t>(i)] = kFlushShareFactor * flush_right >= flush_left;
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

std::vector<bool> short_line_starts(const std::vector<layout::TextLine>& measured,
                                    const std::vector<std::string>& texts, float base, float threshold) {
  const auto n = static_cast<std::ptrdiff_t>(measured.size());
  std::vector<bool> starts(measured.size(), false);
  std::vector<EdgeSpan> spans;
  spans.reserve(measured.size());
  for (std::size_t i = 0; i < measured.size(); ++i)
    spans.push_back(edge_span_of(measured[i], i < texts.size() ? texts[i] : ""));
  for (std::ptrdiff_t i = 1; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const auto& cur = measured[k];
    const auto& prev = measured[k - 1];
    const EdgeSpan& c = spans[k];
    const EdgeSpan& p = spans[k - 1];
    const float gap = prev.y - cur.y;
    if (!c.rtl || !p.rtl || cur.items.empty() || prev.items.empty() || cur.page != prev.page || !(gap > 0) ||
        gap > threshold || !same_block_size(c.size, p.size) || !edge_spans_overlap(c, p) ||
        !ends_sentence(texts[k - 1]))
      continue;
    EdgeSpan both = c;
    both.left = std::fmin(c.left, p.left), both.right = std::fmax(c.right, p.right);
    const EdgeSpan column = column_edges(spans, i, both, [&](std::ptrdiff_t j) {
      const EdgeSpan& o = spans[static_cast<std::size_t>(j)];
      return measured[static_cast<std::size_t>(j)].page == cur.page && same_block_size(o.size, c.size) &&
             (edge_spans_overlap(o, c) || edge_spans_overlap(o, p));
    });
    const float left = column.left, right = column.right;
    const float width = right - left;
    const float short_by = right - p.right;
    const float indent = c.left - left;
    if (indent >= kEndMinIndentRatio * base && indent <= kEndMaxIndentRatio * base)
      starts[k] = short_by > kEndShortBeforeIndent * width;
    else if (indent <= kEndMarginSlackRatio * base)
      starts[k] = short_by > kEndShortBeforeMargin * width &&
                  short_by > first_word_share(texts[k], c.right - c.left) + kEndWordSpaceRatio * base;
  }
  return starts;
}

}  // namespace folioscan::markdown::analysis

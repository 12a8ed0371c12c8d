// The lines of columns read one after the other.
#include "folioscan/layout/newspaper_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/layout/band_cuts.h"
#include "folioscan/layout/column_line_tests.h"
#include "folioscan/layout/wrapped_titles.h"

namespace folioscan::layout {
namespace {

// A column's body is its longest run of lines without a gap wider than
// kBodyCutMedians of its median gap (kMinBodyCut at least); a column of
// kBodyGapMinLines or fewer is all body.
constexpr std::size_t kBodyGapMinLines = 2;
constexpr float kMinBodyCut = 30.0f;
constexpr float kBodyCutMedians = 3.0f;
constexpr float kAboveSlack = 5.0f;
constexpr float kBodyTopLeadings = 2.0f;
// At most this many band cuts.
constexpr std::size_t kMaxBandCuts = 8;

// Where a column's last run begins when a gap wider than a body's cut sets
// it off and none of its lines holds kMinProseLineWords words; else the
// number of lines.
std::size_t wordless_foot(const std::vector<TextLine>& lines) {
  if (lines.size() <= kBodyGapMinLines) return lines.size();
  std::vector<float> gaps;
  for (std::size_t i = 1; i < lines.size(); ++i) gaps.push_back(lines[i - 1].y - lines[i].y);
  std::vector<float> sorted = gaps;
  common::sort_f32_asc(sorted);
  const float threshold = std::max(kMinBodyCut, kBodyCutMedians * sorted[sorted.size() / 2]);
  std::size_t from = lines.size();
  for (std::size_t i = lines.size() - 1; i >= 1; --i)
    if (gaps[i - 1] > threshold) {
      from = i;
      break;
    }
  for (std::size_t i = from; i < lines.size(); ++i)
    if (is_word_line(lines[i])) return lines.size();
  return from;
}

// The column's main run of lines (body) and the rest, both in order.
void split_body(std::vector<TextLine> lines, bool keep_all, std::vector<TextLine>& body, std::vector<TextLine>& rest) {
  if (keep_all || lines.size() <= kBodyGapMinLines) {
    body = std::move(lines);
    return;
  }
  std::vector<float> gaps;
  for (std::size_t i = 1; i < lines.size(); ++i) gaps.push_back(lines[i - 1].y - lines[i].y);
  std::vector<float> sorted = gaps;
  common::sort_f32_asc(sorted);
  const float threshold = std::max(kMinBodyCut, kBodyCutMedians * sorted[sorted.size() / 2]);
  std::size_t best_start = 0, best_len = 0, start = 0;
  for (std::size_t i = 1; i <= lines.size(); ++i) {
    if (i == lines.size() || gaps[i - 1] > threshold) {
      if (i - start >= best_len) {
        best_len = i - start;
        best_start = start;
      }
      start = i;
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i)
    (i >= best_start && i < best_start + best_len ? body : rest).push_back(std::move(lines[i]));
}

void sort_lines_desc(std::vector<TextLine>& lines) {
  common::stable_sort(lines, [](const TextLine& a, const TextLine& b) { return common::total_greater(a.y, b.y); });
}

float body_top(const std::vector<TextLine>& body) {
  float t = -std::numeric_limits<float>::infinity();
  for (const auto& l : body) t = std::fmax(t, l.y);
  return t;
}

// The band above the columns, top first. Spanning lines are read by height;
// between two of them, the lines of the columns (an abstract beside a
// figure, the head of a column) are read column by column, so that two
// columns side by side do not interleave.
struct AboveLine {
  TextLine line;
  std::ptrdiff_t column;  // -1 for a spanning line
};

std::vector<TextLine> read_above_band(std::vector<AboveLine> above, std::size_t n, bool rtl_page) {
  common::stable_sort(above, [](const AboveLine& a, const AboveLine& b) { return common::total_greater(a.line.y, b.line.y); });
  auto reading_rank = [&](std::ptrdiff_t c) {
    return rtl_page ? static_cast<std::ptrdiff_t>(n) - 1 - c : c;
  };
  std::vector<TextLine> out;
  std::size_t a = 0;
  while (a < above.size()) {
    std::size_t b = a + 1;
    if (above[a].column >= 0)
      while (b < above.size() && above[b].column >= 0) ++b;
    // Over three or more columns a run of short lines (a masthead, a
    // heading over a table's head) holds no column text to keep apart: it
    // is read by height.
    const bool text = n < 3 || std::any_of(above.begin() + static_cast<std::ptrdiff_t>(a),
                                           above.begin() + static_cast<std::ptrdiff_t>(b),
                                           [](const AboveLine& l) { return is_word_line(l.line); });
    if (!text) {
      for (std::size_t k = a; k < b; ++k) out.push_back(std::move(above[k].line));
      a = b;
      continue;
    }
    std::stable_sort(above.begin() + static_cast<std::ptrdiff_t>(a), above.begin() + static_cast<std::ptrdiff_t>(b),
                     [&](const AboveLine& x, const AboveLine& y) { return reading_rank(x.column) < reading_rank(y.column); });
    for (std::size_t k = a; k < b; ++k) out.push_back(std::move(above[k].line));
    a = b;
  }
  return out;
}

// The greatest height at which lines of two columns stand within `spacing`
// of each other; -inf when none do.
float first_height_side_by_side(const std::vector<std::vector<TextLine>>& bodies,
                                const std::vector<std::vector<TextLine>>& rests, float spacing) {
  std::vector<std::vector<float>> ys(bodies.size());
  for (std::size_t c = 0; c < bodies.size(); ++c) {
    for (const auto& l : bodies[c]) ys[c].push_back(l.y);
    for (const auto& l : rests[c]) ys[c].push_back(l.y);
    common::sort_f32_asc(ys[c]);
  }
  float best = -std::numeric_limits<float>::infinity();
  for (std::size_t c = 0; c < ys.size(); ++c)
    for (float y : ys[c])
      for (std::size_t d = 0; d < ys.size(); ++d) {
        if (d == c || !(y > best)) continue;
        const auto it = std::lower_bound(ys[d].begin(), ys[d].end(), y - spacing);
        if (it != ys[d].end() && *it <= y + spacing) best = y;
      }
  return best;
}

// Three or more columns (often a table taken for columns): the runs cut off
// in a column follow every body, and the lines above the lowest column top
// are read by height.
std::vector<TextLine> newspaper_order_by_height(std::vector<std::vector<TextLine>> col_lines, std::vector<TextLine> spanning,
                                      bool force, bool rtl_page) {
  const std::size_t n = col_lines.size();
  std::vector<std::vector<TextLine>> bodies(n), rests(n), remainders(n);
  for (std::size_t c = 0; c < n; ++c) split_body(std::move(col_lines[c]), force, bodies[c], rests[c]);
  float top = std::numeric_limits<float>::infinity(), highest = -top, spacing = 0;
  for (const auto& b : bodies) {
    if (b.empty()) continue;
    top = std::min(top, body_top(b));
    highest = std::max(highest, body_top(b));
    spacing = std::max(spacing, mean_line_spacing(b));
  }
  // Bodies that start lines apart were cut by headings or floats inside
  // their columns: each column is read whole, its head before its body,
  // below the first height where two columns hold lines side by side
  // (above it stand the title and what else runs over the columns).
  if (std::isfinite(highest) && highest - top > kBodyTopLeadings * spacing) {
    const float columns_top = first_height_side_by_side(bodies, rests, spacing);
    for (std::size_t c = 0; c < n; ++c) {
      std::vector<TextLine> kept;
      for (auto& l : rests[c]) (l.y > columns_top + kAboveSlack ? kept : bodies[c]).push_back(std::move(l));
      sort_lines_desc(bodies[c]);
      rests[c] = std::move(kept);
    }
  }
  std::vector<TextLine> above, below;
  for (auto& l : spanning) (l.y > top + kAboveSlack ? above : below).push_back(std::move(l));
  for (std::size_t c = 0; c < n; ++c)
    for (auto& l : rests[c]) (l.y > top + kAboveSlack ? above : remainders[c]).push_back(std::move(l));
  sort_lines_desc(above);
  sort_lines_desc(below);
  std::vector<TextLine> out = std::move(above);
  // A right-to-left page reads its columns from the right.
  auto append_columns = [&](std::vector<std::vector<TextLine>>& per_column) {
    for (std::size_t k = 0; k < n; ++k) {
      auto& v = per_column[rtl_page ? n - 1 - k : k];
      for (auto& l : v) out.push_back(std::move(l));
    }
  };
  append_columns(bodies);
  append_columns(remainders);
  for (auto& l : below) out.push_back(std::move(l));
  return out;
}

}  // namespace

std::vector<TextLine> newspaper_order(std::vector<std::vector<TextLine>> col_lines, std::vector<TextLine> spanning,
                                      bool force, bool rtl_page, bool prose, std::size_t depth) {
  const std::size_t n = col_lines.size();
  // The columns above a line or a white band across the page are read
  // before it, those below after it.
  if (depth < kMaxBandCuts)
    if (const auto cut = band_cut(col_lines, spanning)) {
      std::vector<std::vector<TextLine>> upper(n), lower(n);
      std::vector<TextLine> upper_span, lower_span, at;
      for (std::size_t c = 0; c < n; ++c)
        for (auto& l : col_lines[c]) (l.y > *cut ? upper : lower)[c].push_back(std::move(l));
      for (auto& l : spanning) (l.y > *cut ? upper_span : l.y < *cut ? lower_span : at).push_back(std::move(l));
      std::vector<TextLine> out = newspaper_order(std::move(upper), std::move(upper_span), force, rtl_page, prose, depth + 1);
      for (auto& l : at) out.push_back(std::move(l));
      for (auto& l : newspaper_order(std::move(lower), std::move(lower_span), force, rtl_page, prose, depth + 1))
        out.push_back(std::move(l));
      return out;
    }
  take_wrapped_spanning_lines(col_lines, spanning);
  // Columns of prose keep the runs cut off in them (text above and below a
  // float set in the column), however many there are.
  if (n != 2 && !prose) return newspaper_order_by_height(std::move(col_lines), std::move(spanning), force, rtl_page);
  // The body of each column (its longest run of lines without a wide gap)
  // finds the top of the columns; lines of a column above every body join
  // the band above the columns, all others are read with their column, top
  // to bottom: text above or below a table or figure inside a column
  // belongs to that column.
  float top = std::numeric_limits<float>::infinity(), highest = -std::numeric_limits<float>::infinity();
  float spacing = 0;
  for (std::size_t c = 0; c < n; ++c) {
    std::vector<TextLine> body, rest;
    split_body(col_lines[c], force, body, rest);
    if (body.empty()) continue;
    top = std::min(top, body_top(body));
    highest = std::max(highest, body_top(body));
    spacing = std::max(spacing, mean_line_spacing(body));
  }
  if (!std::isfinite(highest)) highest = top;
  // A band above the columns ends where both bodies start. Bodies that
  // start lines apart were cut by floats inside their columns: what stands
  // above them is each column's head.
  const bool band_above = highest - top <= kBodyTopLeadings * spacing;
  std::vector<AboveLine> above;
  std::vector<TextLine> below;
  for (auto& l : spanning) {
    if (l.y > top + kAboveSlack) above.push_back({std::move(l), -1});
    else below.push_back(std::move(l));
  }
  std::vector<std::vector<TextLine>> columns(n);
  // Three or more columns read whole keep above them what stands above the
  // first height where two columns hold lines side by side: a title dealt
  // to the middle column is still the page's title.
  float columns_top = std::numeric_limits<float>::infinity();
  if (!force && !band_above && n >= 3) {
    const std::vector<std::vector<TextLine>> none(n);
    columns_top = first_height_side_by_side(col_lines, none, spacing);
  }
  for (std::size_t c = 0; c < n; ++c)
    for (auto& l : col_lines[c]) {
      if (!force && ((band_above && l.y > highest + kAboveSlack) || l.y > columns_top + kAboveSlack))
        above.push_back({std::move(l), static_cast<std::ptrdiff_t>(c)});
      else columns[c].push_back(std::move(l));
    }
  // A last run cut off at a column's foot without a line of words (a
  // table's stray header cell) is no text of that column: it follows the
  // columns, as in a table taken for columns.
  std::vector<TextLine> feet;
  if (!force && n >= 3)
    for (auto& col : columns) {
      const std::size_t from = wordless_foot(col);
      for (std::size_t i = from; i < col.size(); ++i) feet.push_back(std::move(col[i]));
      col.resize(from);
    }
  sort_lines_desc(below);
  std::vector<TextLine> out = read_above_band(std::move(above), n, rtl_page);
  // A right-to-left page reads its columns from the right.
  for (std::size_t k = 0; k < n; ++k)
    for (auto& l : columns[rtl_page ? n - 1 - k : k]) out.push_back(std::move(l));
  for (auto& l : feet) out.push_back(std::move(l));
  for (auto& l : below) out.push_back(std::move(l));
  return out;
}

}  // namespace folioscan::layout

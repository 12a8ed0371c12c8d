// Multi-column layout.
#include "folioscan/layout/multi_column.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/item_measures.h"
#include "folioscan/layout/layout_log.h"
#include "folioscan/layout/line_order.h"
#include "folioscan/layout/side_by_side_runs.h"
#include "folioscan/layout/single_column.h"

namespace folioscan::layout {
namespace {

constexpr std::size_t kMinItemsToMask = 3;
constexpr float kClusterYGap = 5.0f;
constexpr float kSpanningWidthShare = 1.3f;
constexpr float kSideBySideGap = 5.0f;
constexpr float kGutterSlack = 15.0f;
// Two column lines side by side leave (nearly) the whole white between the
// columns; the column edges are sought this far from the gutter and need
// this many lines starting or ending there.
constexpr float kGutterWidthShare = 0.8f;
constexpr float kEdgeReach = 30.0f;
constexpr std::size_t kMinEdgeLines = 3;
constexpr float kEdgeMatch = 1.5f;
constexpr float kLeftEdgeWidthShare = 0.5f;
constexpr float kColumnOverlapShare = 0.1f;
constexpr float kColumnOverlapPoints = 20.0f;
// Newspaper evidence from line counts.
constexpr std::size_t kMinColumnLines = 5;
constexpr std::size_t kMaxShortColumnLines = 14;
constexpr float kFullLineShare = 0.6f;
// Short columns of prose: two lines or more, half of them full (headings
// and paragraph ends are not); the cells of a table are mostly short.
// Under five lines a column must stand beside one of twice as many.
constexpr std::size_t kMinProseColumnLines = 2;
constexpr std::size_t kMinFullTenths = 5;
constexpr std::size_t kShortColumnRatio = 2;
constexpr std::size_t kBodyGapMinLines = 2;
constexpr float kMinBodyCut = 30.0f;
constexpr float kBodyCutMedians = 3.0f;
constexpr float kAboveSlack = 5.0f;
constexpr float kBodyTopLeadings = 2.0f;
// A line across the columns cuts the page into bands when every column's
// text keeps this many line spacings from it; at most this many cuts.
constexpr float kBandWhiteLeadings = 1.3f;
constexpr std::size_t kMaxBandCuts = 8;
// White across every column this many line spacings high is a band cut.
constexpr float kBandWhiteRunLeadings = 4.0f;
// Columns below such white start within this many line spacings.
constexpr float kStartTogetherLeadings = 2.0f;
constexpr float kNoLine = std::numeric_limits<float>::infinity();
// A title's wrapped line stands within this many of its sizes under the line
// above, in its size within this share; a title wraps over this many lines
// below its first at most.
constexpr float kWrappedTitleSizes = 1.6f;
constexpr float kSameSizeShare = 0.05f;
constexpr std::size_t kMaxWrappedTitleLines = 2;
constexpr float kRowMergeGap = 3.0f;
// Columns in which a broken word goes on down the column: this many at least.
constexpr std::size_t kMinRunOnColumns = 2;
// Or this many broken words going on down one column.
constexpr std::size_t kMinBreaksDownAColumn = 3;
// A gap this many times a column's median ends one of its runs of lines.
constexpr float kRunEndGaps = 1.5f;
// A row cut at the gutter stands this many of its sizes from the columns'
// text, its pieces closer than this share of the gutter's white; each
// column holds at least this many lines with it.
constexpr float kCutRowApartSizes = 2.0f;
constexpr float kCutRowGapShare = 0.5f;
constexpr std::size_t kMinCutRowColumnLines = 2;
// is_newspaper_layout.
constexpr float kMaxNarrowShare = 0.5f;
constexpr std::size_t kMinMostLines = 20;
constexpr float kMaxFewShare = 0.35f;
constexpr float kMinNarrowWidth = 160.0f;
constexpr float kMinSpacingRatio = 2.5f;
constexpr std::size_t kManyLines = 15;
constexpr float kBalancedShare = 0.7f;
constexpr float kRowMatchGap = 5.0f;
constexpr float kMatchedShare = 0.5f;
// Prose columns: lines of at least this many words, this share of letters;
// every column a run of kMinColumnProseRun such lines, one of kMinProseRun.
constexpr std::size_t kMinProseLineWords = 3;
constexpr float kMinProseLetterShare = 0.6f;
constexpr std::size_t kMinColumnProseRun = 3;
constexpr std::size_t kMinProseRun = 4;
// Lines of fewer letters (a formula's limits) are not counted as a short
// column's lines.
constexpr std::size_t kMinWordLineLetters = 3;

// Whole-point values among those in (lo, hi) that at least kMinEdgeLines
// share, with their counts: where the lines of a column start or end.
std::map<long, std::size_t> shared_edges(const std::vector<float>& values, float lo, float hi) {
  std::map<long, std::size_t> counts;
  for (float v : values)
    if (v > lo && v < hi) ++counts[std::lround(v)];
  std::erase_if(counts, [](const auto& kv) { return kv.second < kMinEdgeLines; });
  return counts;
}

// The most shared of them.
std::optional<float> common_edge(const std::map<long, std::size_t>& edges) {
  std::optional<float> edge;
  std::size_t best = 0;
  for (const auto& [x, count] : edges)
    if (count > best) {
      best = count;
      edge = static_cast<float>(x);
    }
  return edge;
}

// Where the right column's lines start at gutter g (its text and, for a
// list, its markers), where the left column's lines end and the width of
// the white between the columns; each none when its edges are unclear
// (ragged lines).
struct GutterEdges {
  std::vector<float> right_starts;
  std::optional<float> right_start, left_end, width;
};

GutterEdges measured_gutter(const std::vector<common::TextItem>& items, float g) {
  std::vector<float> starts, ends;
  for (const auto& it : items) {
    starts.push_back(it.x);
    ends.push_back(item_right(it));
  }
  GutterEdges e;
  const auto start_edges = shared_edges(starts, g - kGutterSlack, g + kEdgeReach);
  for (const auto& [x, count] : start_edges) e.right_starts.push_back(static_cast<float>(x));
  e.right_start = common_edge(start_edges);
  // The left column's edge is where its longest lines end: ragged lines
  // share ends inside the column by chance.
  for (const auto& [x, count] : shared_edges(ends, g - kEdgeReach, g + kGutterSlack))
    if (!e.right_start || static_cast<float>(x) < *e.right_start) e.left_end = static_cast<float>(x);
  if (e.left_end && e.right_start && *e.right_start > *e.left_end) e.width = *e.right_start - *e.left_end;
  return e;
}

// The white from `end` to `next` is the gutter's: it is most of the white
// between the columns, or it opens where the right column's lines start,
// or at the left column's edge it is half that white at least (a list's
// marker standing out of the right column's text).
bool gutter_white(const GutterEdges& e, float end, float next) {
  if (!e.width || next - end >= kGutterWidthShare * *e.width) return true;
  for (float x : e.right_starts)
    if (std::fabs(next - x) <= kEdgeMatch) return true;
  return e.left_end && std::fabs(end - *e.left_end) <= kEdgeMatch && next - end >= kLeftEdgeWidthShare * *e.width;
}

std::vector<bool> spanning_mask(const std::vector<common::TextItem>& items, const std::vector<ColumnSpan>& columns) {
  std::vector<bool> mask(items.size(), false);
  if (items.size() < kMinItemsToMask) return mask;
  float widest = 0;
  for (const auto& c : columns) widest = std::max(widest, c.second - c.first);
  std::vector<GutterEdges> gutters;
  for (std::size_t g = 0; g + 1 < columns.size(); ++g) gutters.push_back(measured_gutter(items, columns[g].second));
  std::vector<std::pair<float, std::size_t>> by_y;
  by_y.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) by_y.emplace_back(items[i].y, i);
  common::sort_f32_keyed_desc(by_y);
  std::size_t a = 0;
  while (a < by_y.size()) {
    std::size_t b = a + 1;
    while (b < by_y.size() && std::fabs(by_y[a].first - by_y[b].first) < kClusterYGap) ++b;
    if (b - a >= 2) {
      std::vector<std::pair<float, std::size_t>> cluster;
      for (std::size_t k = a; k < b; ++k) cluster.emplace_back(items[by_y[k].second].x, by_y[k].second);
      common::sort_f32_keyed_asc(cluster);
      const float extent = item_right(items[cluster.back().second]) - cluster.front().first;
      bool spanning = extent > kSpanningWidthShare * widest;
      for (std::size_t k = 0; spanning && k + 1 < cluster.size(); ++k) {
        const float end = item_right(items[cluster[k].second]);
        const float next = cluster[k + 1].first;
        if (!(next - end >= kSideBySideGap)) continue;
        for (std::size_t g = 0; g + 1 < columns.size(); ++g) {
          const float gx = columns[g].second;
          // A word space near the gutter of a line across the columns (an
          // abstract) is narrower than the white between the columns and
          // rarely ends where the right column's lines start; and a line
          // with an item over the gutter itself runs across it.
          const bool covered = std::any_of(cluster.begin(), cluster.end(), [&](const auto& e) {
            return items[e.second].x < gx && item_right(items[e.second]) > gx;
          });
          if (!covered && gx > end - kGutterSlack && gx < next + kGutterSlack && gutter_white(gutters[g], end, next)) {
            spanning = false;
            break;
          }
        }
      }
      if (spanning)
        for (const auto& [x, i] : cluster) mask[i] = true;
    }
    a = b;
  }
  return mask;
}

// The line's left and right edges.
std::pair<float, float> line_span(const TextLine& l) {
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  for (const auto& it : l.items) {
    lo = std::fmin(lo, it.x);
    hi = std::fmax(hi, item_right(it));
  }
  return {lo, hi};
}

bool line_is_full(const TextLine& l, float width) {
  if (l.items.empty()) return false;
  const auto [lo, hi] = line_span(l);
  return hi - lo >= kFullLineShare * std::max(width, 1.0f);
}

bool mostly_full_columns(const std::vector<std::vector<TextLine>>& col_lines, const std::vector<ColumnSpan>& columns) {
  std::size_t fewest = std::numeric_limits<std::size_t>::max();
  for (const auto& c : col_lines) fewest = std::min(fewest, c.size());
  if (fewest < kMinProseColumnLines || fewest > kMaxShortColumnLines) return false;
  // The columns of a table hold as many rows; a column of a few lines
  // beside one of many is a short column of text.
  std::size_t most = 0;
  for (const auto& c : col_lines) most = std::max(most, c.size());
  if (fewest < kMinColumnLines && most < kShortColumnRatio * fewest) return false;
  for (std::size_t c = 0; c < col_lines.size(); ++c) {
    const float w = columns[c].second - columns[c].first;
    std::size_t full = 0;
    for (const auto& l : col_lines[c]) full += line_is_full(l, w);
    if (full == 0 || full * 10 < col_lines[c].size() * kMinFullTenths) return false;
  }
  return true;
}

// A line of running text: full, of several words, mostly letters.
bool is_prose_line(const TextLine& l, float width) {
  if (!line_is_full(l, width)) return false;
  WordCounts counts;
  for (const auto& it : l.items) counts.add(it.text);
  return counts.wordy(kMinProseLineWords, kMinProseLetterShare);
}

// A line of words, not a formula's index or limit set on a line of its own.
bool holds_words(const TextLine& l) {
  std::size_t letters = 0;
  for (const auto& it : l.items)
    for (char32_t c : extractor::chars::to_u32(it.text)) letters += extractor::chars::is_letter(c);
  return letters >= kMinWordLineLetters;
}

// A line of at least kMinProseLineWords words with letters.
bool is_word_line(const TextLine& l) {
  WordCounts counts;
  for (const auto& it : l.items) counts.add(it.text);
  return counts.words >= kMinProseLineWords && holds_words(l);
}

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

// Columns that are read one after the other whatever their line counts:
// every column holds a run of prose lines (a column of a few lines a
// shorter one) and one a run of kMinProseRun. The columns of a table seldom
// hold runs of full lines of words, and never all of them.
bool prose_columns(const std::vector<std::vector<TextLine>>& col_lines, const std::vector<ColumnSpan>& columns) {
  std::size_t longest_any = 0;
  for (std::size_t c = 0; c < col_lines.size(); ++c) {
    const float w = columns[c].second - columns[c].first;
    std::size_t run = 0, longest = 0;
    // A formula's index or limit on a line of its own leaves the run whole.
    for (const auto& l : col_lines[c]) {
      if (!holds_words(l)) continue;
      run = is_prose_line(l, w) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    // A short column (the last of a page, a few lines beside full ones)
    // needs one line of prose: its lines end paragraphs and break around
    // formulas.
    const auto text_lines = static_cast<std::size_t>(std::count_if(
        col_lines[c].begin(), col_lines[c].end(), [](const TextLine& l) { return holds_words(l); }));
    const std::size_t need = text_lines < kMinColumnLines ? 1 : kMinColumnProseRun;
    if (longest < need) return false;
    longest_any = std::max(longest_any, longest);
  }
  return longest_any >= kMinProseRun;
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

// Two of the columns' first lines below a white band (each column's first
// two, minus infinity for none) stand within `reach` of each other.
bool two_heads_close(const std::vector<std::array<float, 2>>& heads, float reach) {
  auto close = [&](const std::array<float, 2>& a, const std::array<float, 2>& b) {
    for (const float ya : a)
      for (const float yb : b)
        if (std::isfinite(ya) && std::isfinite(yb) && std::fabs(ya - yb) <= reach) return true;
    return false;
  };
  for (std::size_t a = 0; a < heads.size(); ++a)
    for (std::size_t b = a + 1; b < heads.size(); ++b)
      if (close(heads[a], heads[b])) return true;
  return false;
}

// The middle of a white band across three or more columns: no column has a
// line within kBandWhiteRunLeadings of line spacing, some column has text
// above it and some below. A table or figure across the page, set apart and
// read on its own, leaves it; the columns above it are read before those
// below, as around a caption across the page.
std::optional<float> white_band_cut(const std::vector<std::vector<TextLine>>& col_lines, float spacing) {
  std::vector<float> ys;
  for (const auto& c : col_lines)
    for (const auto& l : c) ys.push_back(l.y);
  common::sort_f32_desc(ys);
  const float white = kBandWhiteRunLeadings * spacing;
  for (std::size_t i = 1; i < ys.size(); ++i)
    if (ys[i - 1] - ys[i] >= white) {
      const float cut = 0.5f * (ys[i - 1] + ys[i]);
      std::size_t above = 0, below = 0;
      // The first two lines below the white of each column that goes on there.
      std::vector<std::array<float, 2>> heads;
      for (const auto& c : col_lines) {
        above += std::any_of(c.begin(), c.end(), [&](const TextLine& l) { return l.y > cut; });
        std::array<float, 2> top{-kNoLine, -kNoLine};
        for (const auto& l : c)
          if (l.y < cut) {
            if (l.y > top[0]) top = {l.y, top[0]};
            else if (l.y > top[1]) top[1] = l.y;
          }
        if (!std::isfinite(top[0])) continue;
        ++below;
        heads.push_back(top);
      }
      // Columns going on below a float across the page start together under
      // it: two of them have a line within a few spacings of each other among
      // their first two (a caption under the float stands above one column's
      // text). A column going on under a float set in it has none beside its
      // head (footnotes at the other column's foot are no column beside it).
      if (above >= 2 && below >= 2 && two_heads_close(heads, kStartTogetherLeadings * spacing)) return cut;
    }
  return std::nullopt;
}

// A line across the gutter with text of every column above and below it,
// each column's nearest line at least kBandWhiteLeadings away: a caption or
// a heading across the page between two runs of columns. None when there
// is no such line.
std::optional<float> band_cut(const std::vector<std::vector<TextLine>>& col_lines, const std::vector<TextLine>& spanning) {
  // The columns' line spacing: their median gap between lines.
  std::vector<float> gaps;
  for (const auto& c : col_lines) {
    std::vector<float> ys;
    for (const auto& l : c) ys.push_back(l.y);
    common::sort_f32_desc(ys);
    for (std::size_t i = 1; i < ys.size(); ++i)
      if (ys[i - 1] - ys[i] > 0) gaps.push_back(ys[i - 1] - ys[i]);
  }
  if (gaps.empty()) return std::nullopt;
  common::sort_f32_asc(gaps);
  const float spacing = gaps[gaps.size() / 2];
  for (const auto& s : spanning) {
    bool cuts = true;
    for (const auto& c : col_lines) {
      float above = std::numeric_limits<float>::infinity(), below = above;
      for (const auto& l : c) {
        if (l.y > s.y) above = std::min(above, l.y - s.y);
        else below = std::min(below, s.y - l.y);
      }
      const float white = kBandWhiteLeadings * spacing;
      if (!std::isfinite(above) || !std::isfinite(below) || above < white || below < white) {
        cuts = false;
        break;
      }
    }
    if (cuts) return s.y;
  }
  if (col_lines.size() >= 2) return white_band_cut(col_lines, spacing);
  return std::nullopt;
}

float line_type_size(const TextLine& l) {
  float size = 0;
  for (const auto& it : l.items) size = std::fmax(size, it.font_size);
  return size;
}

// A title's wrapped line centred over one column is dealt to that column: the
// highest line of the columns, in the size of a line across them directly
// above it and under its width, is that line's continuation and spans with
// it (a title of three lines gives two).
void take_wrapped_spanning_lines(std::vector<std::vector<TextLine>>& col_lines, std::vector<TextLine>& spanning) {
  for (std::size_t taken = 0; taken < kMaxWrappedTitleLines; ++taken) {
    std::optional<std::pair<std::size_t, std::size_t>> highest;
    for (std::size_t c = 0; c < col_lines.size(); ++c)
      for (std::size_t i = 0; i < col_lines[c].size(); ++i)
        if (!highest || col_lines[c][i].y > col_lines[highest->first][highest->second].y) highest = std::pair{c, i};
    if (!highest) return;
    auto& column = col_lines[highest->first];
    const TextLine& cand = column[highest->second];
    const float size = line_type_size(cand);
    const auto [lo, hi] = line_span(cand);
    const float mid = 0.5f * (lo + hi);
    const bool wrapped = size > 0 && std::any_of(spanning.begin(), spanning.end(), [&](const TextLine& s) {
      const float s_size = line_type_size(s);
      const auto [s_lo, s_hi] = line_span(s);
      return s.page == cand.page && s.y > cand.y && s.y - cand.y <= kWrappedTitleSizes * s_size &&
             std::fabs(size - s_size) <= kSameSizeShare * s_size && mid > s_lo && mid < s_hi;
    });
    if (!wrapped) return;
    spanning.push_back(std::move(column[highest->second]));
    column.erase(column.begin() + static_cast<std::ptrdiff_t>(highest->second));
  }
}

std::vector<TextLine> newspaper_order(std::vector<std::vector<TextLine>> col_lines, std::vector<TextLine> spanning,
                                      bool force, bool rtl_page, bool prose, std::size_t depth = 0) {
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

// Columns none of whose lines stands on a row of another column's: read row
// by row they would only be interleaved by height (the headings of a price
// list in two columns whose tables were taken out), so they are read one
// after the other.
bool no_shared_rows(const std::vector<std::vector<TextLine>>& col_lines) {
  std::size_t filled = 0;
  for (const auto& c : col_lines) filled += !c.empty();
  if (filled < 2) return false;
  std::vector<std::pair<float, std::size_t>> ys;
  for (std::size_t c = 0; c < col_lines.size(); ++c)
    for (const auto& l : col_lines[c]) ys.emplace_back(l.y, c);
  common::sort_f32_keyed_asc(ys);
  for (std::size_t i = 0; i < ys.size(); ++i)
    for (std::size_t j = i + 1; j < ys.size() && ys[j].first - ys[i].first < kRowMergeGap; ++j)
      if (ys[j].second != ys[i].second) return false;
  return true;
}

// A line ending in a word broken at a hyphen, the next line of its column
// going on in lower case.
bool breaks_word_into(const TextLine& line, const TextLine& next) {
  if (line.items.empty() || next.items.empty()) return false;
  const std::u32string end = extractor::chars::to_u32(extractor::chars::trim(line.items.back().text));
  const std::u32string start = extractor::chars::to_u32(extractor::chars::trim(next.items.front().text));
  return end.size() >= 2 && end.back() == U'-' && extractor::chars::is_letter(end[end.size() - 2]) &&
         !start.empty() && extractor::chars::is_lowercase(start.front());
}

// Words broken at line ends go on down the column in two columns or more
// (in every column of two), or several times down one column (a column of
// prose beside a short one of a heading, a few lines and a chart's labels):
// the columns hold running text, read one after the other however few
// their lines. Read by rows, each broken word would be continued by
// another column's line.
// A word broken at a column's foot that goes on at the next column's head
// says as much: the text runs from one column into the next.
bool words_run_on_down_columns(const std::vector<std::vector<TextLine>>& col_lines) {
  std::size_t running = 0, most_breaks = 0;
  for (std::size_t c = 0; c < col_lines.size(); ++c) {
    const auto& lines = col_lines[c];
    std::size_t breaks = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) breaks += breaks_word_into(lines[i - 1], lines[i]);
    if (c + 1 < col_lines.size() && !lines.empty() && !col_lines[c + 1].empty() &&
        breaks_word_into(lines.back(), col_lines[c + 1].front()))
      return true;
    running += breaks > 0;
    most_breaks = std::max(most_breaks, breaks);
  }
  return running >= std::min<std::size_t>(kMinRunOnColumns, col_lines.size()) || most_breaks >= kMinBreaksDownAColumn;
}

// A line of words ending mid-sentence (in a letter or a comma) and a line
// going on in lower case: one sentence over two lines.
bool sentence_goes_on_into(const TextLine& line, const TextLine& next) {
  if (line.items.empty() || next.items.empty() || !is_word_line(line)) return false;
  const std::u32string end = extractor::chars::to_u32(extractor::chars::trim(line.items.back().text));
  const std::u32string start = extractor::chars::to_u32(extractor::chars::trim(next.items.front().text));
  return !end.empty() && (extractor::chars::is_letter(end.back()) || end.back() == U',') && !start.empty() &&
         extractor::chars::is_lowercase(start.front());
}

// Whether a column's line ends one of its runs: its last, or the last above
// a gap clearly wider than the column's usual one (its notes below).
std::vector<bool> run_ends(const std::vector<TextLine>& lines) {
  std::vector<bool> ends(lines.size(), false);
  if (lines.empty()) return ends;
  ends.back() = true;
  std::vector<float> gaps;
  for (std::size_t i = 1; i < lines.size(); ++i) gaps.push_back(lines[i - 1].y - lines[i].y);
  if (gaps.empty()) return ends;
  std::vector<float> sorted = gaps;
  common::sort_f32_asc(sorted);
  const float wide = kRunEndGaps * sorted[sorted.size() / 2];
  for (std::size_t i = 0; i < gaps.size(); ++i) ends[i] = gaps[i] > wide;
  return ends;
}

// Sentences that go on from line to line down every column, or from the end
// of one column's run into the next column's head, mark running text however
// short its columns: read by rows, each sentence would be cut by the other
// column's lines. A table's cells seldom run on in lower case in every
// column, and never from the foot of one column into the head of the next.
bool sentences_run_on_down_columns(const std::vector<std::vector<TextLine>>& col_lines) {
  std::size_t running = 0;
  for (std::size_t c = 0; c < col_lines.size(); ++c) {
    const auto& lines = col_lines[c];
    if (c + 1 < col_lines.size() && !lines.empty() && !col_lines[c + 1].empty()) {
      const std::vector<bool> ends = run_ends(lines);
      // The head stands above the run's end: on its row, the two are one
      // line cut at the gutter (a caption across it).
      const TextLine& head = col_lines[c + 1].front();
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (ends[i] && head.y > lines[i].y + kRowMergeGap && sentence_goes_on_into(lines[i], head)) return true;
    }
    bool runs = false;
    for (std::size_t i = 1; i < lines.size() && !runs; ++i) runs = sentence_goes_on_into(lines[i - 1], lines[i]);
    running += runs;
  }
  return col_lines.size() >= 2 && running == col_lines.size();
}

// The median of the values; 0 for none.
float median_of(std::vector<float> v) {
  if (v.empty()) return 0;
  common::sort_f32_asc(v);
  return v[v.size() / 2];
}

// The top (or foot) rows of two neighbouring columns that are one line cut
// at the gutter: on one row, set apart from the text below (above) them,
// the pieces nearly meeting where the columns' lines leave the gutter's
// white (a running head or a foot line whose words the gutter happens to
// part). They are taken out of the columns as one line across them.
void take_rows_cut_at_the_gutter(std::vector<std::vector<TextLine>>& col_lines, std::vector<TextLine>& spanning,
                                 bool rtl_page) {
  for (const bool top : {true, false})
    for (std::size_t c = 0; c + 1 < col_lines.size(); ++c) {
      auto& a = col_lines[c];
      auto& b = col_lines[c + 1];
      if (a.size() < kMinCutRowColumnLines || b.size() < kMinCutRowColumnLines) continue;
      const std::size_t ia = top ? 0 : a.size() - 1, ib = top ? 0 : b.size() - 1;
      const std::size_t na = top ? 1 : a.size() - 2, nb = top ? 1 : b.size() - 2;
      if (!(std::fabs(a[ia].y - b[ib].y) < kRowMergeGap)) continue;
      const float size = std::max(line_type_size(a[ia]), line_type_size(b[ib]));
      const float apart = kCutRowApartSizes * size;
      if (!(std::fabs(a[ia].y - a[na].y) > apart) || !(std::fabs(b[ib].y - b[nb].y) > apart)) continue;
      std::vector<float> ends, starts;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (i != ia) ends.push_back(line_span(a[i]).second);
      for (std::size_t i = 0; i < b.size(); ++i)
        if (i != ib) starts.push_back(line_span(b[i]).first);
      // The white beside the rows next to them, and the columns' usual one:
      // a figure's labels in a column move its lines' starts.
      const float white = std::min(median_of(starts) - median_of(ends), line_span(b[nb]).first - line_span(a[na]).second);
      const float gap = line_span(b[ib]).first - line_span(a[ia]).second;
      if (!(white > 0) || !(gap < kCutRowGapShare * white)) continue;
      TextLine row = std::move(a[ia]);
      for (auto& it : b[ib].items) row.items.push_back(std::move(it));
      layout::order_line_items(row.items, rtl_page);
      a.erase(a.begin() + static_cast<std::ptrdiff_t>(ia));
      b.erase(b.begin() + static_cast<std::ptrdiff_t>(ib));
      spanning.push_back(std::move(row));
    }
}

std::vector<TextLine> tabular_order(std::vector<std::vector<TextLine>> col_lines, std::vector<TextLine> spanning,
                                    bool rtl_page) {
  std::vector<TextLine> all = std::move(spanning);
  for (auto& c : col_lines)
    for (auto& l : c) all.push_back(std::move(l));
  auto first_x = [](const TextLine& l) { return l.items.empty() ? 0.0f : l.items.front().x; };
  common::stable_sort(all, [&](const TextLine& a, const TextLine& b) {
    if (common::total_order_key(a.y) != common::total_order_key(b.y)) return common::total_greater(a.y, b.y);
    return common::total_less(first_x(a), first_x(b));
  });
  // A row is put in reading order once, when it is complete: ordering it
  // after every merged line gives the same order at quadratic cost.
  std::vector<TextLine> out;
  bool merged = false;
  auto close_row = [&] {
    if (merged) layout::order_line_items(out.back().items, rtl_page);
    merged = false;
  };
  for (auto& l : all) {
    if (!out.empty() && out.back().page == l.page && std::fabs(out.back().y - l.y) < kRowMergeGap) {
      auto& row = out.back().items;
      for (auto& it : l.items) row.push_back(std::move(it));
      merged = true;
    } else {
      close_row();
      out.push_back(std::move(l));
    }
  }
  if (!out.empty()) close_row();
  return out;
}

}  // namespace

bool is_newspaper_layout(const std::vector<std::vector<TextLine>>& column_lines,
                         const std::vector<ColumnSpan>& columns) {
  if (column_lines.size() < 2) return false;
  std::size_t fewest = std::numeric_limits<std::size_t>::max(), most = 0, fewest_at = 0;
  for (std::size_t c = 0; c < column_lines.size(); ++c) {
    if (column_lines[c].size() < fewest) {
      fewest = column_lines[c].size();
      fewest_at = c;
    }
    most = std::max(most, column_lines[c].size());
  }
  if (fewest < kMinColumnLines) return false;
  if (fewest <= kMaxShortColumnLines) {
    if (column_lines.size() != 2 || columns.size() < 2) return false;
    const float w0 = columns[0].second - columns[0].first, w1 = columns[1].second - columns[1].first;
    const std::size_t narrow_at = w0 <= w1 ? 0 : 1;
    const float narrow = std::min(w0, w1), wide = std::max(w0, w1);
    if (!(narrow / wide < kMaxNarrowShare) || most < kMinMostLines) return false;
    if (!(static_cast<float>(fewest) / static_cast<float>(most) < kMaxFewShare) || narrow < kMinNarrowWidth) return false;
    if (column_lines[narrow_at].size() != fewest) return false;
    const float ns = mean_line_spacing(column_lines[narrow_at]);
    const float ws = mean_line_spacing(column_lines[1 - narrow_at]);
    return ws > 0 && ns / ws >= kMinSpacingRatio;
  }
  if (static_cast<float>(fewest) / static_cast<float>(most) > kBalancedShare) return true;
  std::vector<float> others;
  for (std::size_t c = 0; c < column_lines.size(); ++c)
    if (c != fewest_at)
      for (const auto& l : column_lines[c]) others.push_back(l.y);
  common::sort_f32_asc(others);
  std::size_t matched = 0;
  for (const auto& l : column_lines[fewest_at]) {
    // The first other line above y - 5 is the only one that can lie within 5.
    auto it = std::upper_bound(others.begin(), others.end(), l.y - kRowMatchGap);
    matched += it != others.end() && std::fabs(*it - l.y) < kRowMatchGap;
  }
  return static_cast<float>(matched) / static_cast<float>(column_lines[fewest_at].size()) > kMatchedShare;
}

std::vector<TextLine> group_multi_column(std::vector<common::TextItem> items, const std::vector<ColumnSpan>& columns,
                                         float word_gap_ratio, std::uint32_t page, bool force_newspaper,
                                         bool rtl_page) {
  const auto mask = spanning_mask(items, columns);
  auto& log = layout::log::layout();
  const std::size_t masked = static_cast<std::size_t>(std::count(mask.begin(), mask.end(), true));
  if (masked > 0) log.debug("page {}: pre-masked {} spanning-line items", page, masked);
  std::vector<common::TextItem> spanning;
  std::vector<std::vector<common::TextItem>> per_column(columns.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    common::TextItem& it = items[i];
    if (mask[i]) {
      spanning.push_back(std::move(it));
      continue;
    }
    const float l = it.x, r = item_right(it);
    std::size_t hits = 0, best = 0;
    float best_overlap = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const float cw = columns[c].second - columns[c].first;
      const float ov = std::max(0.0f, std::min(r, columns[c].second) - std::max(l, columns[c].first));
      hits += ov > kColumnOverlapShare * cw || ov > kColumnOverlapPoints;
      if (ov > best_overlap) {
        best_overlap = ov;
        best = c;
      }
    }
    if (hits >= 2) spanning.push_back(std::move(it));
    else per_column[best].push_back(std::move(it));
  }
  if (log.should_log(spdlog::level::debug)) {
    log.debug("page {}: {} columns, {} spanning items", page, columns.size(), spanning.size());
    for (std::size_t c = 0; c < columns.size(); ++c)
      log.debug("  col {}: x=[{:.0f}..{:.0f}] {} items", c, columns[c].first, columns[c].second, per_column[c].size());
  }
  if (log.should_log(spdlog::level::trace))
    for (std::size_t c = 0; c < columns.size(); ++c)
      for (const auto& it : per_column[c]) {
        const std::u32string t = extractor::chars::to_u32(it.text);
        log.trace("  col {} <- x={:7.1f} y={:7.1f} {}", c, it.x, it.y, extractor::chars::to_utf8(t.substr(0, 60)));
      }
  std::vector<std::vector<TextLine>> col_lines;
  col_lines.reserve(columns.size());
  for (auto& c : per_column) col_lines.push_back(group_single_column(std::move(c), word_gap_ratio, rtl_page));
  auto span_lines = group_single_column(std::move(spanning), word_gap_ratio, rtl_page);
  const bool prose = prose_columns(col_lines, columns);
  const bool newspaper = force_newspaper || is_newspaper_layout(col_lines, columns) ||
                         mostly_full_columns(col_lines, columns) || prose || no_shared_rows(col_lines) ||
                         words_run_on_down_columns(col_lines) || sentences_run_on_down_columns(col_lines);
  log.debug("page {}: layout={}", page, newspaper ? "newspaper" : "tabular");
  // Blocks side by side inside a column (a figure's sub-captions) are read
  // one after the other, as the columns are.
  if (newspaper) {
    if (!force_newspaper) take_rows_cut_at_the_gutter(col_lines, span_lines, rtl_page);
    auto lines = newspaper_order(std::move(col_lines), std::move(span_lines), force_newspaper, rtl_page, prose);
    return rtl_page ? lines : read_side_by_side_runs(std::move(lines));
  }
  return tabular_order(std::move(col_lines), std::move(span_lines), rtl_page);
}

}  // namespace folioscan::layout

// The evidence that a page's columns are read one after the other.
#include "folioscan/layout/newspaper_evidence.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "folioscan/common/float_orderings.h"
#include "folioscan/layout/column_line_tests.h"

namespace folioscan::layout {
namespace {

// Newspaper evidence from line counts.
constexpr std::size_t kMinColumnLines = 5;
constexpr std::size_t kMaxShortColumnLines = 14;
// Short columns of prose: two lines or more, half of them full (headings
// and paragraph ends are not); the cells of a table are mostly short.
// Under five lines a column must stand beside one of twice as many.
constexpr std::size_t kMinProseColumnLines = 2;
constexpr std::size_t kMinFullTenths = 5;
constexpr std::size_t kShortColumnRatio = 2;
// is_newspaper_layout.
constexpr float kMaxNarrowShare = 0.5f;
constexpr std::size_t kMinMostLines = 20;
constexpr float kMaxFewShare = 0.35f;
constexpr float kMinNarrowWidth = 160.0f;
constexpr float kMinSpacingRatio = 2.5f;
constexpr float kBalancedShare = 0.7f;
constexpr float kRowMatchGap = 5.0f;
constexpr float kMatchedShare = 0.5f;
// Prose columns: every column a run of kMinColumnProseRun prose lines, one
// of kMinProseRun.
constexpr std::size_t kMinColumnProseRun = 3;
constexpr std::size_t kMinProseRun = 4;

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

}  // namespace folioscan::layout

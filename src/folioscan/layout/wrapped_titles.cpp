// The wrapped lines of a title across the columns.
#include "folioscan/layout/wrapped_titles.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "folioscan/layout/column_line_tests.h"

namespace folioscan::layout {
namespace {

// A title's wrapped line stands within this many of its sizes under the line
// above, in its size within this share; a title wraps over this many lines
// below its first at most.
constexpr float kWrappedTitleSizes = 1.6f;
constexpr float kSameSizeShare = 0.05f;
constexpr std::size_t kMaxWrappedTitleLines = 2;

}  // namespace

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

}  // namespace folioscan::layout

// The text and position tests of page furniture: what reads like a list item
// or heading (never furniture), the form under which repeats are compared,
// and the margin band of a page.
#include <algorithm>
#include <cmath>

#include "base/text/white_space.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/furniture/furniture.h"
#include "folioscan/markdown/furniture/furniture_internal.h"
#include "folioscan/markdown/line_markdown.h"

namespace folioscan::markdown::furniture {
namespace {

// The band is the five lowest and five highest distinct heights of a page.
constexpr std::size_t kBandPositions = 5;
// Pages with fewer distinct heights than this are all band.
constexpr std::size_t kMinBandedPositions = 11;
// A line sits at a recorded height when within this distance.
constexpr float kPositionMatch = 0.1f;
constexpr std::size_t kMaxEnumeratorChars = 3;

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

bool is_numeric_char(char32_t c) { return (c >= '0' && c <= '9') || fonts::text::is_numeric(c); }

bool is_enumerator_in_parentheses(std::string_view text) {
  if (!starts(text, "(")) return false;
  const auto cs = fonts::text::decode_utf8(text.substr(1));
  std::size_t run = 0;
  while (run < cs.size() && (fonts::text::is_letter(cs[run]) || is_numeric_char(cs[run]))) {
    if (!is_numeric_char(cs[run]) && !fonts::text::is_lowercase(cs[run])) return false;
    if (++run > kMaxEnumeratorChars) return false;
  }
  return run >= 1 && run < cs.size() && cs[run] == ')';
}

bool looks_like_list_or_heading(std::string_view text) {
  const std::string_view t = fonts::text_utils::trim_ws_start(text);
  if (t.empty()) return false;
  if (starts(t, "#") || starts(t, "- ") || starts(t, "* ") || starts(t, "\u2022 ")) return true;
  const auto first = fonts::text::decode_utf8(t.substr(0, 4));
  if (!first.empty() && is_numeric_char(first[0]) &&
      (t.find(". ") != std::string_view::npos || t.find(") ") != std::string_view::npos)) {
    return true;
  }
  return is_enumerator_in_parentheses(t);
}

bool in_edge_band(float y, std::uint32_t page, const PagePositions& page_positions) {
  auto it = page_positions.find(page);
  if (it == page_positions.end()) return false;
  const std::vector<float>& pos = it->second;
  if (pos.size() < kMinBandedPositions) return true;
  // NaN heights sort to the ends and never match; search the numbers between.
  auto first = std::find_if(pos.begin(), pos.end(), [](float v) { return !std::isnan(v); });
  auto last = std::find_if(pos.rbegin(), std::make_reverse_iterator(first), [](float v) { return !std::isnan(v); }).base();
  // |v - y| < 0.1 holds on one run of the ascending list: find its start.
  auto hit = std::partition_point(first, last, [&](float v) { return v < y && !(y - v < kPositionMatch); });
  if (hit == last || !(std::fabs(*hit - y) < kPositionMatch)) return false;
  const auto i = static_cast<std::size_t>(hit - pos.begin());
  return i < kBandPositions || i >= pos.size() - kBandPositions;
}

HeightGroupText height_group_text(const std::vector<TextLine>& lines, const std::vector<std::size_t>& indices) {
  HeightGroupText g;
  g.indices = indices;
  std::sort(g.indices.begin(), g.indices.end());
  for (std::size_t k = 0; k < g.indices.size(); ++k) {
    if (k > 0) g.joined += ' ';
    g.joined += markdown::line_plain_text(lines[g.indices[k]]);
  }
  g.normalized = normalize_repeat_text(g.joined);
  return g;
}

}  // namespace folioscan::markdown::furniture

// Where a page's columns are cut into bands.
#include "folioscan/layout/band_cuts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "folioscan/common/float_orderings.h"

namespace folioscan::layout {
namespace {

// A line across the columns cuts the page into bands when every column's
// text keeps this many line spacings from it.
constexpr float kBandWhiteLeadings = 1.3f;
// White across every column this many line spacings high is a band cut.
constexpr float kBandWhiteRunLeadings = 4.0f;
// Columns below such white start within this many line spacings.
constexpr float kStartTogetherLeadings = 2.0f;
constexpr float kNoLine = std::numeric_limits<float>::infinity();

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

}  // namespace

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

}  // namespace folioscan::layout

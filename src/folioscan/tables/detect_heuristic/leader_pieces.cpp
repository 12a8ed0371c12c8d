#include "folioscan/tables/detect_heuristic/leader_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/text/unicode_space.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/tables/detect_heuristic/contents_list.h"

namespace folioscan::tables::detect_heuristic {
namespace {

// Neighbouring pieces of one leader: baselines within this share of the font
// size, and no wider a gap between them than this many font sizes.
constexpr float kLineShare = 0.2f;
constexpr float kMaxGapSizes = 2.0f;
// A leader shown dot by dot (one item a dot, as XeTeX does): this many
// single-dot pieces or more, each within this many font sizes of the next.
constexpr std::size_t kMinDotPieces = 3;
constexpr float kMaxDotPieceGapSizes = 1.0f;

// The dots of a text made of full stops and white space only; none otherwise.
std::optional<std::size_t> dot_count(std::string_view text) {
  std::size_t dots = 0;
  for (char32_t c : fonts::text::decode_utf8(text)) {
    if (c == U'.') {
      ++dots;
    } else if (!base::text::is_white_space(c)) {
      return std::nullopt;
    }
  }
  return dots;
}

float piece_gap(const common::TextItem& a, const common::TextItem& b) {
  return a.x <= b.x ? b.x - (a.x + a.width) : a.x - (b.x + b.width);
}

bool same_leader(const common::TextItem& a, const common::TextItem& b) {
  const float size = std::max(a.font_size, b.font_size);
  if (!(std::fabs(a.y - b.y) <= kLineShare * size)) return false;
  return piece_gap(a, b) <= kMaxGapSizes * size;
}

// Short pieces set close together, as a leader's dots are; the signs of a
// statistical table stand a column apart.
bool is_close_dot_run(const std::vector<IndexedItem>& region, const std::vector<std::size_t>& dotted, std::size_t from,
                      std::size_t to) {
  if (to - from < kMinDotPieces) return false;
  for (std::size_t d = from; d < to; ++d)
    if (dot_count(region[dotted[d]].second->text) != 1u) return false;
  for (std::size_t d = from + 1; d < to; ++d) {
    const auto& a = *region[dotted[d - 1]].second;
    const auto& b = *region[dotted[d]].second;
    if (!(piece_gap(a, b) <= kMaxDotPieceGapSizes * std::max(a.font_size, b.font_size))) return false;
  }
  return true;
}

}  // namespace

std::vector<bool> leader_items(const std::vector<IndexedItem>& region) {
  std::vector<bool> leader(region.size(), false);
  std::vector<std::size_t> dotted;  // positions of dot-only items
  for (std::size_t k = 0; k < region.size(); ++k) {
    const auto& text = region[k].second->text;
    if (is_dot_leader_text(text)) leader[k] = true;
    if (const auto dots = dot_count(text); dots && *dots > 0) dotted.push_back(k);
  }
  // By line, then left to right: the pieces of one leader stand side by side.
  std::sort(dotted.begin(), dotted.end(), [&](std::size_t a, std::size_t b) {
    const auto& ia = *region[a].second;
    const auto& ib = *region[b].second;
    const long ya = std::lround(ia.y), yb = std::lround(ib.y);
    return ya != yb ? ya > yb : (ia.x != ib.x ? ia.x < ib.x : a < b);
  });
  // A run of neighbouring dot pieces is a leader when one of its pieces holds
  // three dots in a row, or when it is a close run of single dots: cells
  // of ". .." or ".." side by side are a statistical table's signs, not a
  // leader.
  for (std::size_t from = 0; from < dotted.size();) {
    std::size_t to = from + 1;
    while (to < dotted.size() && same_leader(*region[dotted[to - 1]].second, *region[dotted[to]].second)) ++to;
    const bool run = std::any_of(dotted.begin() + static_cast<std::ptrdiff_t>(from),
                                 dotted.begin() + static_cast<std::ptrdiff_t>(to), [&](std::size_t k) {
                                   return region[k].second->text.find("...") != std::string::npos;
                                 });
    if ((run && to - from > 1) || is_close_dot_run(region, dotted, from, to))
      for (std::size_t d = from; d < to; ++d) leader[dotted[d]] = true;
    from = to;
  }
  return leader;
}

}  // namespace folioscan::tables::detect_heuristic

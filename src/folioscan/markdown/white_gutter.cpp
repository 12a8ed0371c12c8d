// The white gutter: coverage of the items over the middle of the page, its
// least-covered stretches, and the prose rows on both sides.
#include "folioscan/markdown/white_gutter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "base/text/unicode_space.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::markdown {
namespace {

// The gutter is sought in the middle of the page's text extent.
constexpr float kWhiteSearchLow = 0.2f, kWhiteSearchHigh = 0.8f;
// Typeset gutters are 8 points and wider; item boxes leave a little less.
// Two such stretches crossed by few items are two gutters (three columns)
// or the white between a table's columns: no split.
constexpr float kMinGutterWidth = 5.0f;
// Page numbers and footnote figures stand in the gutter without making it
// less white: lone numbers of up to this many digits are not counted.
constexpr std::size_t kMaxLoneNumberDigits = 4;
// A row reaches the gutter when its end (left side) or start (right side)
// lies this close to it: justified rows touch it, ragged ones end near it.
constexpr float kGutterReach = 24.0f;
// Items whose baselines lie this close are one row.
constexpr float kWhiteRowTolerance = 2.0f;
// Prose rows: enough words, three in five characters letters; a column is
// mostly such rows, the side of a table mostly figures. A column of two
// lines is still a column, so each side needs only a few; the page needs
// more in all. Rows of many items are justified lines broken at their word
// gaps, which a search for tables in one column would read as cells: as in
// column detection, such a side is no prose column.
constexpr std::size_t kMinRowWords = 4;
constexpr float kMinRowLetterShare = 0.6f;
constexpr float kMaxItemsPerRow = 3.5f;
constexpr std::size_t kMinSideProseRows = 2;
constexpr std::size_t kMinPageProseRows = 8;

bool is_lone_gutter_number(const common::TextItem& it) {
  const std::string_view t = base::text::trim_white_space(it.text);
  if (t.empty() || t.size() > kMaxLoneNumberDigits) return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool finite_item(const common::TextItem& it) { return std::isfinite(it.x) && std::isfinite(it.width) && std::isfinite(it.y); }

struct Stretch {
  float lo, hi;
  float width() const { return hi - lo; }
};

// The stretches of [lo, hi] crossed by at most `max_crossing` items: within
// each, the widest part that the fewest cross.
std::vector<Stretch> white_stretches(const std::vector<const common::TextItem*>& items, float lo, float hi,
                                     std::size_t max_crossing) {
  // +1 where an item's box opens, -1 where it closes; a sweep gives the
  // coverage of each piece between consecutive edges.
  std::vector<std::pair<float, int>> edges;
  edges.reserve(2 * items.size());
  long open = 0;
  for (const auto* it : items) {
    const float a = std::fmin(it->x, it->x + it->width), b = std::fmax(it->x, it->x + it->width);
    if (!(b > lo) || !(a < hi)) continue;
    if (a <= lo) ++open;
    else edges.emplace_back(a, +1);
    if (b < hi) edges.emplace_back(b, -1);
  }
  common::stable_sort(edges, [](const auto& p, const auto& q) { return common::total_less(p.first, q.first); });
  struct Piece {
    Stretch s;
    long coverage;
  };
  std::vector<Piece> pieces;
  float at = lo;
  long coverage = open;
  for (const auto& [x, step] : edges) {
    if (x > at) pieces.push_back({{at, x}, coverage});
    at = std::fmax(at, x);
    coverage += step;
  }
  if (hi > at) pieces.push_back({{at, hi}, coverage});
  std::vector<Stretch> out;
  const auto limit = static_cast<long>(max_crossing);
  for (std::size_t i = 0; i < pieces.size();) {
    if (pieces[i].coverage > limit) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < pieces.size() && pieces[j].coverage <= limit) ++j;
    // Touching pieces of one coverage joined; of those wide enough, the
    // least covered, then the widest (the white between a line's runs is
    // too narrow to count however white it is).
    std::optional<Piece> best;
    for (std::size_t k = i; k < j; ++k) {
      Piece p = pieces[k];
      while (k + 1 < j && pieces[k + 1].coverage == p.coverage) p.s.hi = pieces[++k].s.hi;
      if (p.s.width() < kMinGutterWidth) continue;
      if (!best || p.coverage < best->coverage || (p.coverage == best->coverage && p.s.width() > best->s.width()))
        best = p;
    }
    if (best) out.push_back(best->s);
    i = j;
  }
  return out;
}

// Prose rows on one side of the gutter that reach it; none when the side
// is no column of prose.
std::size_t prose_rows_reaching(std::vector<const common::TextItem*> side, bool left_side, float edge) {
  common::stable_sort(side, [](const common::TextItem* a, const common::TextItem* b) { return common::total_less(b->y, a->y); });
  std::size_t rows = 0, prose_rows = 0, prose_items = 0, all_rows = 0;
  for (std::size_t i = 0; i < side.size();) {
    ++all_rows;
    std::size_t j = i;
    std::size_t words = 0, chars = 0, letters = 0;
    float reach = left_side ? -INFINITY : INFINITY;
    for (; j < side.size() && std::fabs(side[j]->y - side[i]->y) <= kWhiteRowTolerance; ++j) {
      const common::TextItem& it = *side[j];
      words += base::text::split_white_space(it.text).size();
      for (char32_t c : fonts::text::decode_utf8(it.text)) {
        if (base::text::is_white_space(c)) continue;
        ++chars;
        if (fonts::text::is_letter(c)) ++letters;
      }
      reach = left_side ? std::fmax(reach, it.x + it.width) : std::fmin(reach, it.x);
    }
    const bool reaches = left_side ? reach >= edge - kGutterReach : reach <= edge + kGutterReach;
    if (words >= kMinRowWords && static_cast<float>(letters) >= kMinRowLetterShare * static_cast<float>(chars)) {
      ++prose_rows;
      prose_items += j - i;
      if (reaches) ++rows;
    }
    i = j;
  }
  if (static_cast<float>(prose_items) > kMaxItemsPerRow * static_cast<float>(prose_rows)) return 0;
  if (2 * prose_rows < all_rows) return 0;
  return rows;
}

}  // namespace

std::optional<float> find_white_gutter(const std::vector<common::TextItem>& items, std::size_t max_crossing) {
  std::vector<const common::TextItem*> counted;
  for (const auto& it : items)
    if (finite_item(it) && !is_lone_gutter_number(it) && !base::text::trim_white_space(it.text).empty())
      counted.push_back(&it);
  if (counted.empty()) return std::nullopt;
  float left = INFINITY, right = -INFINITY;
  for (const auto* it : counted) {
    left = std::fmin(left, std::fmin(it->x, it->x + it->width));
    right = std::fmax(right, std::fmax(it->x, it->x + it->width));
  }
  const float lo = left + kWhiteSearchLow * (right - left), hi = left + kWhiteSearchHigh * (right - left);
  if (!(hi > lo)) return std::nullopt;
  const std::vector<Stretch> stretches = white_stretches(counted, lo, hi, max_crossing);
  if (stretches.size() != 1) return std::nullopt;
  const Stretch gutter = stretches.front();
  std::vector<const common::TextItem*> lefts, rights;
  for (const auto* it : counted) {
    if (it->x + it->width <= gutter.lo + kWhiteRowTolerance) lefts.push_back(it);
    else if (it->x >= gutter.hi - kWhiteRowTolerance) rights.push_back(it);
  }
  const std::size_t l = prose_rows_reaching(lefts, true, gutter.lo);
  const std::size_t r = prose_rows_reaching(rights, false, gutter.hi);
  if (l < kMinSideProseRows || r < kMinSideProseRows || l + r < kMinPageProseRows) return std::nullopt;
  return (gutter.lo + gutter.hi) / 2.0f;
}

}  // namespace folioscan::markdown

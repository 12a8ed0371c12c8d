// The items of lines that run across the columns.
#include "folioscan/layout/spanning_mask.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "folioscan/common/float_orderings.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/layout/gutter_edges.h"
#include "folioscan/layout/item_measures.h"

namespace folioscan::layout {
namespace {

constexpr std::size_t kMinItemsToMask = 3;
constexpr float kClusterYGap = 5.0f;
constexpr float kSpanningWidthShare = 1.3f;
constexpr float kSideBySideGap = 5.0f;
// Runs of one word touch: at most this share of their size apart.
constexpr float kTouchingSizes = 0.2f;
// An item over a column boundary reaches this far into both columns.
constexpr float kOverBoundary = 2.0f;

// `b` goes on with the word `a` ends, over the column boundary at x `gx`: a
// typesetter cut a line centred across the gutter (a caption under a table
// across the page) into runs mid-word, and no word spans a gutter's white.
bool word_runs_over(const common::TextItem& a, const common::TextItem& b, float gx) {
  if (!(b.x < gx - kOverBoundary && item_right(b) > gx + kOverBoundary)) return false;
  if (!(b.x - item_right(a) <= kTouchingSizes * std::max(a.font_size, b.font_size))) return false;
  const std::u32string ta = extractor::chars::to_u32(a.text), tb = extractor::chars::to_u32(b.text);
  return !ta.empty() && !tb.empty() && extractor::chars::is_letter(ta.back()) && extractor::chars::is_letter(tb.front());
}

}  // namespace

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
      for (std::size_t k = 1; !spanning && k < cluster.size(); ++k)
        for (std::size_t g = 0; !spanning && g + 1 < columns.size(); ++g)
          spanning = word_runs_over(items[cluster[k - 1].second], items[cluster[k].second], columns[g].second);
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

}  // namespace folioscan::layout

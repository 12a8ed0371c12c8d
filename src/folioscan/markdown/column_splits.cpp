// Side-by-side splits, prose gutters and column membership.
#include "folioscan/markdown/column_splits.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/text/unicode_space.h"
#include "folioscan/common/float_orderings.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/chart_regions.h"
#include "folioscan/markdown/white_gutter.h"

namespace folioscan::markdown {
namespace {

// Fewer items never split side by side at a gap between left edges; a white
// gutter with prose on both sides splits from this many (a short column is
// still a column).
constexpr std::size_t kMinSplitItems = 40;
constexpr std::size_t kMinWhiteSplitItems = 20;
// A candidate gutter needs this gap between sorted left edges, this many
// edges on either side, and must lie in the middle of the edge range.
constexpr float kMinEdgeGap = 30.0f;
constexpr std::size_t kMinSideEdges = 20;
constexpr float kMiddleLow = 0.2f, kMiddleHigh = 0.8f;
// Candidates closer than this are one gutter.
constexpr float kSameGutter = 50.0f;
// Each candidate costs a pass over the items. A page is some hundreds of
// points wide, so 30-point gaps give a few dozen candidates at most; a page
// with more is no two-column page, and is not scanned once per candidate.
constexpr std::size_t kMaxGutterCandidates = 64;
// Labels on the left (< 30% figures) and figures on the right (>= 70%)
// sharing rows (>= 50% within 5) are a table, not two columns.
constexpr float kLabelShare = 0.3f, kFigureShare = 0.7f, kRowShare = 0.5f, kRowTolerance = 5.0f;
constexpr float kNumericShare = 0.6f;

// Prose gutters: clusters of left edges within 12, of at least 6 lines, 120
// apart, each 60 tall, standing side by side over 40% of the shorter.
constexpr std::size_t kMinProseItems = 12;
constexpr float kClusterReach = 12.0f;
constexpr std::size_t kMinClusterLines = 6;
constexpr float kMinColumnDistance = 120.0f;
constexpr float kMinColumnSpan = 60.0f;
constexpr float kMinSideBySide = 0.4f;
constexpr std::size_t kMinProseWords = 4;
constexpr float kMinProseWidth = 80.0f;
// A gutter must lie this far inside a box for the box to span it.
constexpr float kGutterInset = 40.0f;
constexpr float kColumnShare = 0.7f;

float centre(const common::TextItem& it) { return it.x + it.width * 0.5f; }

bool is_numeric_char(char32_t c) {
  if (c >= '0' && c <= '9') return true;
  switch (c) {
    case ',': case '.': case '-': case '+': case '%': case U'\u20AC': case '$': case U'\u00A3': case U'\u00A5':
    case '(': case ')':
      return true;
    default:
      return false;
  }
}

std::size_t straddle_count(const std::vector<common::TextItem>& items, float g) {
  std::size_t n = 0;
  for (const auto& it : items)
    if (it.x < g && g < it.x + it.width) ++n;
  return n;
}

}  // namespace

bool is_balanced_split(const std::vector<common::TextItem>& items, float x, std::size_t quota) {
  std::size_t k = 0;
  for (const auto& it : items)
    if (centre(it) < x) ++k;
  return std::min(k, items.size() - k) >= quota;
}

std::size_t count_numeric_items(const ItemRefs& items) {
  std::size_t n = 0;
  for (const auto* it : items) {
    const std::string_view t = base::text::trim_white_space(it->text);
    if (t.empty()) continue;
    std::size_t chars = 0, numeric = 0;
    for (char32_t c : fonts::text::decode_utf8(t)) {
      ++chars;
      if (is_numeric_char(c)) ++numeric;
    }
    if (static_cast<float>(numeric) / static_cast<float>(chars) >= kNumericShare) ++n;
  }
  return n;
}

std::size_t count_row_sharing_items(const ItemRefs& tested, const ItemRefs& other, float tolerance) {
  // The other list's heights sorted once; the nearest height on either side
  // of a tested one decides, since the distance grows monotonically away
  // from it. NaN heights are never near anything.
  std::vector<float> ys;
  ys.reserve(other.size());
  for (const auto* it : other)
    if (!std::isnan(it->y)) ys.push_back(it->y);
  common::sort_f32_asc(ys);
  std::size_t n = 0;
  for (const auto* it : tested) {
    const float y = it->y;
    if (std::isnan(y)) continue;
    auto at = std::lower_bound(ys.begin(), ys.end(), y, [](float a, float b) { return common::total_less(a, b); });
    const bool hit = (at != ys.end() && std::fabs(*at - y) < tolerance) ||
                     (at != ys.begin() && std::fabs(*(at - 1) - y) < tolerance);
    if (hit) ++n;
  }
  return n;
}

namespace {

// Labels on the left and figures on the right, sharing rows: a table.
bool labels_beside_figures(const std::vector<TextItem>& items, float g) {
  ItemRefs left, right;
  for (const auto& it : items) (centre(it) < g ? left : right).push_back(&it);
  if (left.empty() || right.empty()) return false;
  const float nl = static_cast<float>(count_numeric_items(left)) / static_cast<float>(left.size());
  const float nr = static_cast<float>(count_numeric_items(right)) / static_cast<float>(right.size());
  if (!(nl < kLabelShare && nr >= kFigureShare)) return false;
  const float rs =
      static_cast<float>(count_row_sharing_items(right, left, kRowTolerance)) / static_cast<float>(right.size());
  return rs >= kRowShare;
}

}  // namespace

std::vector<ColumnRange> detect_side_by_side_split(const std::vector<TextItem>& items) {
  const std::size_t n = items.size();
  if (n < kMinWhiteSplitItems) return {};
  std::vector<float> xs;
  xs.reserve(n);
  for (const auto& it : items) xs.push_back(it.x);
  common::sort_f32_asc(xs);
  const float first = xs.front(), last = xs.back();
  const std::size_t limit = n / 20 >= 3 ? n / 20 : 2;
  // The white between the columns places the split where left edges cannot:
  // every word or font change of justified prose starts an item.
  if (const auto white = find_white_gutter(items, limit)) {
    if (labels_beside_figures(items, *white)) return {};
    // The right column reaches its items' right edges: a ruled table's right
    // border lies beyond its last cell's left edge.
    float right = last;
    for (const auto& it : items)
      if (std::isfinite(it.x + it.width)) right = std::fmax(right, it.x + it.width);
    return {{first, *white}, {*white, right}};
  }
  if (n < kMinSplitItems) return {};
  const float lo = first + kMiddleLow * (last - first), hi = first + kMiddleHigh * (last - first);
  std::vector<float> candidates;
  for (std::size_t j = 1; j < n; ++j) {
    if (j < kMinSideEdges || n - j < kMinSideEdges || !(xs[j] - xs[j - 1] >= kMinEdgeGap)) continue;
    const float mid = (xs[j - 1] + xs[j]) / 2.0f;
    if (lo <= mid && mid <= hi) candidates.push_back(mid);
  }
  if (candidates.empty() || candidates.size() > kMaxGutterCandidates) return {};
  const std::size_t quota = n / 5;
  std::optional<float> best;
  std::size_t best_straddle = 0;
  std::vector<float> balanced;
  for (float g : candidates) {
    if (!is_balanced_split(items, g, quota)) continue;
    balanced.push_back(g);
    const std::size_t s = straddle_count(items, g);
    if (!best || s < best_straddle) {
      best = g;
      best_straddle = s;
    }
  }
  if (!best) return {};
  if (best_straddle > limit) return {};
  common::sort_f32_asc(balanced);
  std::size_t gutters = 0;
  float retained = 0;
  for (float g : balanced) {
    if (gutters == 0 || !(g - retained < kSameGutter)) {
      retained = g;
      ++gutters;
    }
  }
  if (gutters >= 2) return {};
  const float g = *best;
  if (labels_beside_figures(items, g)) return {};
  return {{first, g}, {g, last}};
}

bool is_prose_item(const common::TextItem& item) {
  if (!(item.width >= kMinProseWidth)) return false;
  if (base::text::split_white_space(item.text).size() < kMinProseWords) return false;
  std::size_t chars = 0, letters = 0;
  for (char32_t c : fonts::text::decode_utf8(item.text)) {
    ++chars;
    if (fonts::text::is_letter(c)) ++letters;
  }
  return chars >= 1 && 2 * letters >= chars;
}

std::optional<float> find_prose_gutter(const std::vector<common::TextItem>& items) {
  std::vector<const common::TextItem*> prose;
  for (const auto& it : items)
    if (is_prose_item(it)) prose.push_back(&it);
  if (prose.size() < kMinProseItems) return std::nullopt;
  common::stable_sort(prose, [](const common::TextItem* a, const common::TextItem* b) { return common::total_less(a->x, b->x); });
  struct Cluster {
    double sum = 0;
    float mean = 0;
    std::vector<const common::TextItem*> members;
  };
  std::vector<Cluster> clusters;
  // Clusters that can still take an item, in creation order. Items come in
  // ascending x and a cluster only takes items within reach of its mean, so
  // once its mean lies more than the reach below the current x it never
  // takes another: dropping it keeps the pass linear.
  std::vector<std::size_t> live;
  for (const auto* it : prose) {
    const float x = it->x;
    std::optional<std::size_t> taker;
    std::size_t keep = 0;
    for (std::size_t k = 0; k < live.size(); ++k) {
      const std::size_t c = live[k];
      if (clusters[c].mean < x - kClusterReach) continue;  // dead for good
      live[keep++] = c;
      if (!taker && std::fabs(x - clusters[c].mean) <= kClusterReach) taker = c;
    }
    live.resize(keep);
    if (!taker) {
      clusters.push_back({});
      taker = clusters.size() - 1;
      live.push_back(*taker);
    }
    Cluster& cl = clusters[*taker];
    cl.members.push_back(it);
    cl.sum += static_cast<double>(x);
    cl.mean = static_cast<float>(cl.sum / static_cast<double>(cl.members.size()));
  }
  std::vector<const Cluster*> kept;
  for (const auto& c : clusters)
    if (c.members.size() >= kMinClusterLines) kept.push_back(&c);
  if (kept.size() != 2) return std::nullopt;
  const Cluster* l = kept[0];
  const Cluster* r = kept[1];
  if (common::total_less(r->mean, l->mean)) std::swap(l, r);
  if (!(r->mean - l->mean >= kMinColumnDistance)) return std::nullopt;
  auto span = [](const Cluster& c) {
    float lo = c.members.front()->y, hi = lo;
    for (const auto* m : c.members) lo = std::fmin(lo, m->y), hi = std::fmax(hi, m->y);
    return std::pair{lo, hi};
  };
  const auto [bl, tl] = span(*l);
  const auto [br, tr] = span(*r);
  if (tl - bl < kMinColumnSpan || tr - br < kMinColumnSpan) return std::nullopt;
  const float overlap = std::fmin(tl, tr) - std::fmax(bl, br);
  const float shorter = std::fmin(tl - bl, tr - br);
  if (kMinSideBySide * shorter > std::fmax(overlap, 0.0f)) return std::nullopt;
  return (l->mean + r->mean) / 2.0f;
}

bool box_spans_gutter(const std::vector<common::TextItem>& page_items, const PageBox& box) {
  const auto g = find_prose_gutter(items_outside_regions(page_items, {box}));
  if (!g) return false;
  return *g - std::fmin(box.x0, box.x1) >= kGutterInset && std::fmax(box.x0, box.x1) - *g >= kGutterInset;
}

std::vector<layout::TextLine> run_banded_layout(std::vector<common::TextItem> items, const LayoutInputs& in) {
  return layout::run_banded_layout(std::move(items), in.page_layout_factors, in.table_pages,
                                              in.chart_regions);
}

std::vector<layout::TextLine> layout_split_columns(float split_x, const LayoutInputs& in,
                                                              const std::vector<common::TextItem>& items) {
  std::vector<common::TextItem> left, right;
  for (const auto& it : items) (it.x >= split_x ? right : left).push_back(it);
  std::vector<layout::TextLine> lines;
  if (!left.empty()) lines = run_banded_layout(std::move(left), in);
  if (!right.empty())
    for (auto& l : run_banded_layout(std::move(right), in)) lines.push_back(std::move(l));
  return lines;
}

bool rect_in_column(const common::PageRect& rect, std::uint32_t page, float lo, float hi, float width) {
  if (rect.page != page) return false;
  const float a = rect.width >= 0 ? rect.x : rect.x + rect.width;
  const float b = rect.width >= 0 ? rect.x + rect.width : rect.x;
  const float overlap = std::fmin(b, hi) - std::fmax(a, lo);
  if (!(overlap > 0)) return false;
  if (kColumnShare * width > b - a) return true;
  return overlap >= kColumnShare * (b - a);
}

}  // namespace folioscan::markdown

// Splits and bands of one page.
#include "folioscan/markdown/page_bands.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <set>

#include "base/text/unicode_space.h"
#include "folioscan/common/float_orderings.h"
#include "folioscan/common/total_order.h"
#include "folioscan/markdown/column_splits.h"
#include "folioscan/markdown/markdown_log.h"
#include "folioscan/markdown/page_orderings.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::markdown {
namespace {

using tables::detect_rects::RectBox;

// A chart crossed by a gutter needs the gutter this far inside it.
constexpr float kChartGutterInset = 40.0f;

// The veto: fewer rectangles never veto; clusters touch within 3 and hold at
// least 6; a cluster matters when it ends near the gutter or spans it.
constexpr std::size_t kMinVetoRects = 6;
constexpr float kClusterTolerance = 3.0f;
constexpr std::size_t kMinClusterRects = 6;
constexpr float kSpanLeftReach = 20.0f;
constexpr float kEndBefore = 60.0f, kEndAfter = 10.0f, kSpanBeyond = 20.0f;
constexpr float kRowSlack = 2.0f;
constexpr float kMaxRowPartnerWidth = 150.0f;
constexpr std::size_t kMinMatchedRows = 2;
// The split falls when spans cover 6 tenths of the right side's items.
constexpr std::size_t kVetoCoverageTenths = 6;
// Each relevant cluster costs a pass over the page's items; past this many a
// page of thousands of rectangle clusters stops looking (the split stands).
constexpr std::size_t kMaxVetoClusters = 256;

// Panels: at least 60 boxes of 5 x 5, none over 10 median widths, at least 4
// clusters, of which at least 4 panels of 30 boxes 30-400 wide, 10-400 tall,
// facing each other at least 3 times.
constexpr std::size_t kMinPanelRects = 60;
constexpr float kMinPanelBoxSide = 5.0f;
constexpr std::size_t kMinPanelClusters = 4;
constexpr std::size_t kMinPanelBoxes = 30;
constexpr float kPanelMinWidth = 30.0f, kPanelMaxWidth = 400.0f, kPanelMinHeight = 10.0f, kPanelMaxHeight = 400.0f;
constexpr std::size_t kMinPanels = 4;
constexpr std::size_t kMinVotes = 3;
// Rules across a gutter: horizontal within 1, reaching 20 beyond it on both
// sides (a rectangle counts when at most 2 tall). Consecutive rules with no
// prose of the columns between them bound one block set across both columns
// (a table or figure); its rows lie within 3 of its rules.
constexpr float kRuleFlatness = 1.0f;
constexpr float kRuleMaxThickness = 2.0f;
constexpr float kRuleReach = 20.0f;
// Pieces of one rule (a table's cell borders drawn one cell at a time) lie
// at one height and touch within 2.
constexpr float kRulePieceGap = 2.0f;
// The same margin widens a block's span in regions_around_blocks, so text that sits on a bounding
// rule goes with the block.
constexpr float kBlockSlack = 3.0f;
constexpr std::size_t kMinBlockRules = 2;
constexpr std::size_t kMinProseWordsBetween = 4;
// Text centre and ranges of a page without items.
constexpr float kEmptyPageCentre = 400.0f;
constexpr float kEmptyPageRight = 800.0f;

// A rectangle drawn with a negative side gets its origin moved to the lower corner: x 100 with
// width -30 becomes x 70 with width 30. The bounds and size tests below count on sides that are
// not negative.
RectBox normalised_box(const common::PageRect& r) {
  RectBox b;
  b.x = r.width < 0 ? r.x + r.width : r.x;
  b.y = r.height < 0 ? r.y + r.height : r.y;
  b.width = std::fabs(r.width);
  b.height = std::fabs(r.height);
  return b;
}

struct Bounds {
  float x1, y1, x2, y2;
};

// The cluster must hold at least one index, because its first box seeds the bounds. The indices
// point into the list that was clustered, so that list may not be filtered or reordered between
// the two steps.
Bounds cluster_bounds(const std::vector<std::size_t>& cluster, const std::vector<RectBox>& boxes) {
  const RectBox& f = boxes[cluster.front()];
  Bounds b{f.x, f.y, f.x + f.width, f.y + f.height};
  for (std::size_t i : cluster) {
    const RectBox& r = boxes[i];
    b.x1 = std::fmin(b.x1, r.x), b.y1 = std::fmin(b.y1, r.y);
    b.x2 = std::fmax(b.x2, r.x + r.width), b.y2 = std::fmax(b.y2, r.y + r.height);
  }
  return b;
}

float painted_centre(const common::TextItem& it) { return it.x + it.width * 0.5f; }

// With the gutter at 300, a cluster starting left of 280 counts when its right end lies in 240 to
// 310 or beyond 320. One starting from 280 to 300 counts only with its right end in 240 to 310,
// and one starting right of 300 does not count.
bool cluster_relevant(const Bounds& c, float g) {
  const bool ends_near = g - kEndBefore <= c.x2 && c.x2 <= g + kEndAfter;
  if (c.x1 < g - kSpanLeftReach) return ends_near || c.x2 > g + kSpanBeyond;
  return c.x1 <= g && ends_near;
}

// True when some sorted height lies within the slack of y.
bool any_within(const std::vector<float>& sorted, float y, float slack) {
  // Only the first height not below y and the one before it can be nearest, so two comparisons are
  // enough. The list has to be in the order total_less defines, and an empty list gives false.
  auto at = std::lower_bound(sorted.begin(), sorted.end(), y, [](float a, float b) { return common::total_less(a, b); });
  return (at != sorted.end() && std::fabs(*at - y) <= slack) ||
         (at != sorted.begin() && std::fabs(*(at - 1) - y) <= slack);
}

// Looks for clusters whose rows carry on across the gutter, as a table's rows would, and records
// their vertical spans. The gutter is vetoed when those spans hold at least six tenths of the
// items right of it.
bool gutter_vetoed(float g, const std::vector<common::TextItem>& items, const std::vector<RectBox>& boxes,
                   const std::vector<tables::detect_rects::RectCluster>& clusters) {
  std::vector<float> partner_ys;  // narrow items right of the gutter
  std::vector<const common::TextItem*> right;
  for (const auto& it : items) {
    // Written as a negation so that an item whose centre is NaN is skipped too.
    if (!(painted_centre(it) > g)) continue;
    right.push_back(&it);
    // Wide items and items with a NaN height are no row partners, but they stay in `right` and so
    // still count in the share at the end.
    if (it.width <= kMaxRowPartnerWidth && !std::isnan(it.y)) partner_ys.push_back(it.y);
  }
  common::sort_f32_asc(partner_ys);
  std::vector<std::pair<float, float>> spans;
  std::size_t examined = 0;
  for (const auto& cluster : clusters) {
    const Bounds c = cluster_bounds(cluster, boxes);
    if (!cluster_relevant(c, g)) continue;
    // Only relevant clusters use up the limit. Spans found before it is reached still go to the
    // coverage test.
    if (++examined > kMaxVetoClusters) break;
    // Whether a row lies within the slack depends only on the rows so far,
    // so an ordered set answers it without a scan of every row.
    std::set<float> row_set;
    std::vector<float> rows;
    for (const auto& it : items) {
      const float m = painted_centre(it);
      // A NaN height fails these comparisons, which keeps NaN out of the ordered set, where it
      // would break the ordering.
      if (!(c.x1 < m && m < c.x2 && it.y >= c.y1 - kRowSlack && it.y <= c.y2 + kRowSlack)) continue;
      // The first row from y - 2 upwards is the only candidate, apart from rounding, which the
      // look at the row before covers. Rows depend on item order: heights 100, 101.5 and 103 give
      // rows 100 and 103, since 101.5 joins the first and 103 is 3 away from it.
      auto at = row_set.lower_bound(it.y - kRowSlack);
      const bool near = (at != row_set.end() && std::fabs(*at - it.y) <= kRowSlack) ||
                        (at != row_set.begin() && std::fabs(*std::prev(at) - it.y) <= kRowSlack);
      if (!near) {
        row_set.insert(it.y);
        rows.push_back(it.y);
      }
    }
    if (rows.size() < 2) continue;
    // Of five rows at least three need a partner, of three rows two. Partners come from the narrow
    // items right of the gutter, so a cell of a spanning cluster that lies there can match its own
    // row.
    const auto matched = static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [&](float r) { return any_within(partner_ys, r, kRowSlack); }));
    if (matched >= kMinMatchedRows && 2 * matched >= rows.size()) spans.emplace_back(c.y1, c.y2);
  }
  // Without an item on the right the last test would read 0 >= 0 and veto, so that case has to
  // leave here.
  if (spans.empty() || right.empty()) return false;
  const auto covered = static_cast<std::size_t>(std::count_if(right.begin(), right.end(), [&](const common::TextItem* it) {
    return std::any_of(spans.begin(), spans.end(), [&](const auto& s) {
      return it->y >= s.first - kRowSlack && it->y <= s.second + kRowSlack;
    });
  }));
  // Whole numbers keep the limit exact: with 10 items on the right, 6 covered give 60 >= 60 and
  // veto, 5 give 50 and do not.
  return 10 * covered >= kVetoCoverageTenths * right.size();
}

// A row of prose between two rules of a block would make them two blocks: a
// head rule above the columns and a table below them.
bool prose_between(const std::vector<TextItem>& items, float low, float high) {
  for (const auto& it : items) {
    // Text within 3 of either rule is passed over: between rules at 100 and 200 only heights
    // strictly between 103 and 197 are looked at, and rules 6 or less apart never have prose
    // between them.
    if (!(it.y > low + kBlockSlack && it.y < high - kBlockSlack)) continue;
    if (base::text::split_white_space(it.text).size() >= kMinProseWordsBetween && is_prose_item(it)) return true;
  }
  return false;
}

// The vertical spans (low, high) of the blocks set across the gutter at g.
std::vector<std::pair<float, float>> blocks_across_gutter(float g, const std::vector<TextItem>& items,
                                                          const std::vector<PageRect>& rects,
                                                          const std::vector<LineSegment>& segments,
                                                          std::uint32_t page) {
  struct Piece {
    float y, x0, x1;
  };
  std::vector<Piece> pieces;
  for (const auto& s : segments)
    if (s.page == page && std::fabs(s.y1 - s.y2) <= kRuleFlatness)
      pieces.push_back({s.y1, std::fmin(s.x1, s.x2), std::fmax(s.x1, s.x2)});
  for (const auto& r : rects) {
    if (r.page != page) continue;
    const RectBox b = normalised_box(r);
    if (b.height <= kRuleMaxThickness) pieces.push_back({b.y + b.height * 0.5f, b.x, b.x + b.width});
  }
  // A NaN compares false with everything, so it has to go before heights and ends are compared in
  // the sort and the joins.
  std::erase_if(pieces,
                [](const Piece& p) { return !std::isfinite(p.y) || !std::isfinite(p.x0) || !std::isfinite(p.x1); });
  // By height, then from the left: touching pieces of one height join.
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
    if (std::fabs(a.y - b.y) > kRuleFlatness) return a.y < b.y;
    return a.x0 < b.x0;
  });
  std::vector<float> ys;
  // Each pass takes the pieces within 1 of the height of piece i and joins them from left to
  // right. With the gutter at 300, pieces 50-200, 201-290 and 291-400 join to 50-400, which passes
  // 280 and 320 and counts as one rule.
  for (std::size_t i = 0; i < pieces.size();) {
    float x0 = pieces[i].x0, x1 = pieces[i].x1;
    std::size_t j = i + 1;
    for (; j < pieces.size() && std::fabs(pieces[j].y - pieces[i].y) <= kRuleFlatness; ++j) {
      if (pieces[j].x0 > x1 + kRulePieceGap) {
        // At a gap the run so far is complete. If it already crosses the gutter it must be kept,
        // since restarting at the next piece would lose it.
        if (x0 < g - kRuleReach && x1 > g + kRuleReach) break;
        x0 = pieces[j].x0;
      }
      x1 = std::fmax(x1, pieces[j].x1);
    }
    if (x0 < g - kRuleReach && x1 > g + kRuleReach) ys.push_back(pieces[i].y);
    while (j < pieces.size() && std::fabs(pieces[j].y - pieces[i].y) <= kRuleFlatness) ++j;
    // j has moved past the rest of this height, also after an early break, so one pass adds at
    // most one rule.
    i = j;
  }
  common::sort_f32_asc(ys);
  std::vector<std::pair<float, float>> blocks;
  std::size_t rules = 0;
  // Rules are walked from the lowest up, and each either extends the open block or starts a new
  // one. With rules at 100, 200 and 500 and prose only between the last two, the block 100 to 200
  // stays and the one at 500, having a single rule, is dropped after the loop.
  for (std::size_t i = 0; i < ys.size(); ++i) {
    if (!blocks.empty() && !prose_between(items, blocks.back().second, ys[i])) {
      blocks.back().second = ys[i];
      ++rules;
      continue;
    }
    if (!blocks.empty() && rules < kMinBlockRules) blocks.pop_back();
    blocks.emplace_back(ys[i], ys[i]);
    rules = 1;
  }
  if (!blocks.empty() && rules < kMinBlockRules) blocks.pop_back();
  return blocks;
}

}  // namespace

PageRegion whole_page_region(std::uint32_t page, const std::vector<common::TextItem>& page_items,
                             const std::vector<common::PageRect>& rects, const std::vector<LineSegment>& segments) {
  PageRegion r;
  r.items = page_items;
  r.item_indices.resize(page_items.size());
  for (std::size_t i = 0; i < page_items.size(); ++i) r.item_indices[i] = i;
  for (const auto& rc : rects)
    if (rc.page == page) r.rects.push_back(rc);
  for (const auto& s : segments)
    if (s.page == page) r.lines.push_back(s);
  return r;
}

// For ranges 50-290 and 290-550 the first reaches from the lowest float to 290 and the second from
// 290 to the largest; a single range is opened on both sides. `i` must be a valid index.
ColumnRange rule_reach(const std::vector<ColumnRange>& ranges, std::size_t i) {
  ColumnRange reach = ranges[i];
  if (i == 0) reach.first = std::numeric_limits<float>::lowest();
  if (i + 1 == ranges.size()) reach.second = std::numeric_limits<float>::max();
  return reach;
}

// Both limits are strict: a segment that merely touches an end is left out, while one that crosses
// the border between two ranges goes to both.
std::vector<LineSegment> collect_segments_overlapping(const std::vector<LineSegment>& segments, std::uint32_t page,
                                                      float lo, float hi) {
  std::vector<LineSegment> out;
  for (const auto& s : segments)
    if (s.page == page && lo < std::fmax(s.x1, s.x2) && hi > std::fmin(s.x1, s.x2)) out.push_back(s);
  return out;
}

std::vector<common::PageRect> collect_rects_in_column(const std::vector<common::PageRect>& rects, std::uint32_t page, float lo,
                                              float hi, float width) {
  std::vector<common::PageRect> out;
  for (const auto& r : rects)
    if (rect_in_column(r, page, lo, hi, width)) out.push_back(r);
  return out;
}

std::vector<PageRegion> regions_for_x_ranges(const std::vector<ColumnRange>& ranges,
                                             const std::vector<common::TextItem>& page_items,
                                             const std::vector<common::PageRect>& rects,
                                             const std::vector<LineSegment>& segments, std::uint32_t page) {
  std::vector<PageRegion> out;
  out.reserve(ranges.size());
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const auto [lo, hi] = ranges[i];
    auto window = items_in_column_window(page_items, lo, hi, kColumnWindowTolerance);
    PageRegion r;
    r.items = std::move(window.items);
    // These indices count within the `page_items` given here, so a caller that passes a subset has
    // to map them back.
    r.item_indices = std::move(window.indices);
    r.rects = collect_rects_in_column(rects, page, lo, hi, hi - lo);
    const auto [rule_lo, rule_hi] = rule_reach(ranges, i);
    r.lines = collect_segments_overlapping(segments, page, rule_lo, rule_hi);
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<PageRegion> regions_around_blocks(const std::vector<ColumnRange>& ranges,
                                              const std::vector<std::pair<float, float>>& blocks,
                                              const std::vector<TextItem>& page_items,
                                              const std::vector<PageRect>& rects,
                                              const std::vector<LineSegment>& segments, std::uint32_t page) {
  // Where two widened spans overlap, the earlier block in the list takes the item, because the
  // first match wins. An item with a NaN height matches none and stays with the columns.
  auto block_of = [&](float y) -> std::optional<std::size_t> {
    for (std::size_t b = 0; b < blocks.size(); ++b)
      if (y >= blocks[b].first - kBlockSlack && y <= blocks[b].second + kBlockSlack) return b;
    return std::nullopt;
  };
  std::vector<TextItem> columns;
  std::vector<std::size_t> column_at;
  std::vector<PageRegion> block_regions(blocks.size());
  for (std::size_t i = 0; i < page_items.size(); ++i) {
    if (const auto b = block_of(page_items[i].y)) {
      block_regions[*b].items.push_back(page_items[i]);
      block_regions[*b].item_indices.push_back(i);
    } else {
      columns.push_back(page_items[i]);
      column_at.push_back(i);
    }
  }
  std::vector<PageRegion> out = regions_for_x_ranges(ranges, columns, rects, segments, page);
  // The regions index into `columns`, but callers expect page-local indices. When page item 2 lies
  // in a block, `columns` holds items 0, 1 and 3, so index 2 becomes 3.
  for (auto& r : out)
    for (auto& i : r.item_indices) i = column_at[i];
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    PageRegion& r = block_regions[b];
    // A block without text gives no region; its rules can still reach the column regions, which
    // were built from the full lists.
    if (r.items.empty()) continue;
    const float low = blocks[b].first - kBlockSlack, high = blocks[b].second + kBlockSlack;
    for (const auto& rc : rects) {
      const RectBox box = normalised_box(rc);
      if (rc.page == page && box.y + box.height >= low && box.y <= high) r.rects.push_back(rc);
    }
    for (const auto& s : segments)
      if (s.page == page && std::fmax(s.y1, s.y2) >= low && std::fmin(s.y1, s.y2) <= high) r.lines.push_back(s);
    out.push_back(std::move(r));
  }
  return out;
}

bool split_vetoed_by_rect_clusters(std::uint32_t page, const std::vector<ColumnRange>& ranges,
                                   const std::vector<common::TextItem>& page_items, const std::vector<common::PageRect>& rects,
                                   tables::detect_rects::RectClusterings* clusterings) {
  std::vector<RectBox> boxes;
  for (const auto& r : rects)
    if (r.page == page) boxes.push_back(normalised_box(r));
  if (boxes.size() < kMinVetoRects) return false;
  const auto clusters = tables::detect_rects::cluster_rects(boxes, kClusterTolerance, kMinClusterRects, clusterings);
  // The gutter is the right end of every range but the last, so a page with one range cannot be
  // vetoed. One vetoed gutter is enough to reject the whole split.
  for (std::size_t i = 0; i + 1 < ranges.size(); ++i)
    if (gutter_vetoed(ranges[i].second, page_items, boxes, clusters)) return true;
  return false;
}

std::optional<float> hint_derived_split(std::uint32_t page, const std::vector<common::TextItem>& page_items,
                                        const std::vector<common::PageRect>& rects,
                                        tables::detect_rects::RectClusterings* clusterings) {
  std::vector<RectBox> boxes;
  for (const auto& r : rects) {
    if (r.page != page) continue;
    RectBox b = normalised_box(r);
    if (b.width >= kMinPanelBoxSide && b.height >= kMinPanelBoxSide) boxes.push_back(b);
  }
  if (boxes.size() < kMinPanelRects) return std::nullopt;
  std::vector<float> widths;
  widths.reserve(boxes.size());
  for (const auto& b : boxes) widths.push_back(b.width);
  common::sort_f32_asc(widths);
  // The median is the middle entry of the sorted widths, the upper one for an even count: entry
  // 30, counted from 0, of 60. The filter has to run before clustering, because the clusters index
  // into the filtered list.
  keep_rects_within_width(boxes, widths[widths.size() / 2]);
  const auto clusters = tables::detect_rects::cluster_rects(boxes, kClusterTolerance, kMinClusterRects, clusterings);
  if (clusters.size() < kMinPanelClusters) return std::nullopt;
  std::vector<Bounds> panels;
  for (const auto& c : clusters) {
    if (c.size() < kMinPanelBoxes) continue;
    const Bounds b = cluster_bounds(c, boxes);
    const float w = b.x2 - b.x1, h = b.y2 - b.y1;
    if (w >= kPanelMinWidth && w <= kPanelMaxWidth && h >= kPanelMinHeight && h <= kPanelMaxHeight)
      panels.push_back(b);
  }
  if (panels.size() < kMinPanels) return std::nullopt;
  float c = kEmptyPageCentre;
  if (!page_items.empty()) {
    float lo = page_items.front().x, hi = page_items.front().x + page_items.front().width;
    for (const auto& it : page_items) lo = std::fmin(lo, it.x), hi = std::fmax(hi, it.x + it.width);
    c = (lo + hi) * 0.5f;
  }
  auto mid = [](const Bounds& b) { return (b.x1 + b.x2) * 0.5f; };
  std::size_t votes = 0;
  for (std::size_t i = 0; i < panels.size(); ++i)
    for (std::size_t j = i + 1; j < panels.size(); ++j) {
      const Bounds& a = panels[i];
      const Bounds& b = panels[j];
      // Panels at heights 100-200 and 140-260 overlap by 60, more than half of the smaller height
      // 100, and vote when their middles lie on different sides of the centre. Panels one above
      // the other give a negative overlap and no vote.
      const float overlap = std::fmin(a.y2, b.y2) - std::fmax(a.y1, b.y1);
      const float smaller = std::fmin(a.y2 - a.y1, b.y2 - b.y1);
      if (overlap > smaller / 2.0f && ((mid(a) < c) != (mid(b) < c))) ++votes;
    }
  if (votes < kMinVotes) return std::nullopt;
  std::optional<float> left_edge, right_edge;
  for (const auto& p : panels) {
    if (mid(p) < c) left_edge = left_edge ? std::fmax(*left_edge, p.x2) : p.x2;
    else right_edge = right_edge ? std::fmin(*right_edge, p.x1) : p.x1;
  }
  // A vote needs one panel on each side, so after the vote test both edges hold a value. Left
  // panels ending at 280 at most and right ones starting at 320 or later give a split at 300.
  const float x = (*left_edge + *right_edge) * 0.5f;
  markdown::log::markdown().debug("page {}: hint-derived side-by-side split at x={:.1f}", page, x);
  return x;
}

PageBands split_page_into_bands(std::uint32_t page, const std::vector<common::TextItem>& page_items,
                                const std::vector<common::TextItem>& outside_charts, const std::vector<PageBox>& chart_boxes,
                                const std::vector<common::PageRect>& rects, const std::vector<LineSegment>& segments,
                                tables::detect_rects::RectClusterings* clusterings) {
  PageBands out;
  if (chart_boxes.size() == 1) {
    const PageBox& box = chart_boxes.front();
    // A chart box from 100 to 500 accepts a gutter from 140 to 460. The corners are ordered first,
    // so a box with swapped ends gives the same answer.
    if (auto g = find_prose_gutter(outside_charts);
        g && *g - std::fmin(box.x0, box.x1) >= kChartGutterInset && std::fmax(box.x0, box.x1) - *g >= kChartGutterInset)
      out.chart_split = ChartSplit{box, *g};
  }
  auto ranges = detect_side_by_side_split(page_items);
  if (!ranges.empty() && split_vetoed_by_rect_clusters(page, ranges, page_items, rects, clusterings)) {
    markdown::log::markdown().debug("page {}: side-by-side split vetoed by spanning rect cluster", page);
    ranges.clear();
  }
  if (ranges.empty()) {
    // Panels are tried both when the text shows no split and when its split was vetoed.
    if (auto x = hint_derived_split(page, page_items, rects, clusterings)) {
      float t1 = 0, t2 = kEmptyPageRight;
      if (!page_items.empty()) {
        t1 = page_items.front().x, t2 = page_items.front().x + page_items.front().width;
        for (const auto& it : page_items) t1 = std::fmin(t1, it.x), t2 = std::fmax(t2, it.x + it.width);
      }
      ranges = {{t1, *x}, {*x, t2}};
      out.split_ranges = ranges;
    }
  }
  if (!ranges.empty()) {
    // Blocks are sought at the first gutter only, also when there are more than two ranges.
    const auto blocks = blocks_across_gutter(ranges.front().second, page_items, rects, segments, page);
    if (blocks.empty()) {
      out.bands = regions_for_x_ranges(ranges, page_items, rects, segments, page);
    } else {
      out.bands = regions_around_blocks(ranges, blocks, page_items, rects, segments, page);
    }
  } else {
    out.bands.push_back(whole_page_region(page, page_items, rects, segments));
  }
  out.was_split = out.bands.size() >= 2;
  if (out.was_split) out.merged = whole_page_region(page, page_items, rects, segments);
  return out;
}

}  // namespace folioscan::markdown

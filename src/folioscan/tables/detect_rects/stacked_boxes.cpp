// A column of equal, wide, low boxes each holding one short entry: a
// one-column table, unless the boxes frame prose, a list or a layout.
#include <algorithm>
#include <cmath>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/detect_rects/detect_rects_internal.h"

namespace folioscan::tables::detect_rects {
namespace {

constexpr float kMinHeight = 8.0f, kMaxHeight = 80.0f, kMinWidth = 100.0f;
constexpr std::size_t kMinStack = 3;
constexpr float kFlankMinWidth = 30.0f, kFlankTextWidth = 10.0f;
constexpr std::size_t kMaxCellChars = 120;
constexpr float kRunGap = 15.0f;
constexpr std::size_t kProseMeanChars = 61;

// The width and height tolerances scale with r, so the order of the arguments matters. For a
// reference 200 wide and 20 high, widths from 170 to 230 and heights from 14 to 26 match.
bool box_matches_reference(const RectBox& b, const RectBox& r) {
  return std::fabs(b.x - r.x) <= 12.0f && std::fabs(b.width - r.width) <= 0.15f * r.width &&
         std::fabs(b.height - r.height) <= 0.3f * r.height;
}

// Tells whether something stands beside the box at its height, another box or a text, which hints
// at more than one column.
bool flanked(const RectBox& s, const std::vector<RectBox>& cluster, const std::vector<common::TextItem>& items,
             std::uint32_t page) {
  for (const auto& r : cluster) {
    if (r.height < kMinHeight || r.width < kFlankMinWidth) continue;
    const float overlap = std::min(s.y + s.height, r.y + r.height) - std::max(s.y, r.y);
    // The other box must share more than half of the height of s and lie wholly to one side, give
    // or take 2 units. The cluster contains s itself, which fails the side test because a stack
    // box is at least 100 wide.
    if (overlap > s.height * 0.5f && (s.x + 2.0f >= r.x + r.width || r.x >= s.x + s.width - 2.0f)) return true;
  }
  for (const auto& it : items) {
    if (it.page != page || it.width < kFlankTextWidth) continue;
    if (!(it.y >= s.y - 2.0f && it.y <= s.y + s.height + 2.0f)) continue;
    const float cx = it.x + it.width * 0.5f;
    // Only text centred more than 5 units outside the box counts, so an entry slightly overrunning
    // its own box does not flank it.
    if (cx < s.x - 5.0f || cx > s.x + s.width + 5.0f) return true;
  }
  return false;
}

}  // namespace

std::optional<common::DetectedTable> stacked_box_table(const std::vector<common::TextItem>& items, const std::vector<RectBox>& boxes,
                                               std::uint32_t page) {
  std::vector<RectBox> cands;
  for (const auto& b : boxes)
    if (b.height >= kMinHeight && b.height <= kMaxHeight && b.width >= kMinWidth) cands.push_back(b);
  std::vector<RectBox> stack;
  // Every candidate serves once as the reference, and the largest group wins; on a tie the earlier
  // one stays.
  for (const auto& b : cands) {
    std::vector<RectBox> group;
    for (const auto& c : cands)
      if (box_matches_reference(c, b)) group.push_back(c);
    if (group.size() > stack.size()) stack = std::move(group);
  }
  if (stack.size() < kMinStack) return std::nullopt;
  std::size_t flanked_boxes = 0;
  for (const auto& s : stack) flanked_boxes += flanked(s, boxes, items, page);
  // A third is enough to refuse: one flanked box in a stack of three rejects it, one in four does
  // not.
  if (3 * flanked_boxes >= stack.size()) {
    log().debug("  stacked-box rejected: {}/{} boxes flanked by rects or text", flanked_boxes, stack.size());
    return std::nullopt;
  }
  // From the top down; the removal of duplicates and the gap test below compare neighbours only.
  common::stable_sort(stack, [](const RectBox& a, const RectBox& b) { return common::total_less(b.y, a.y); });
  std::vector<RectBox> kept;
  // Boxes drawn twice at nearly the same place would repeat a row. Comparing with the last kept
  // box suffices because the stack is sorted by y.
  for (const auto& b : stack)
    if (kept.empty() || !(std::fabs(b.y - kept.back().y) <= 3.0f && std::fabs(b.height - kept.back().height) <= 6.0f))
      kept.push_back(b);
  // Counted again, since dropping duplicates may leave too few rows.
  if (kept.size() < kMinStack) return std::nullopt;
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
    const RectBox &u = kept[i], &l = kept[i + 1];
    // Neighbours may overlap by up to 4 units and lie apart by at most the taller one's height.
    // Below a box at y 100, both 20 high, one at y 70 leaves a gap of 10 and passes, while one at
    // y 55 leaves 25 and ends the search.
    if (l.y + l.height > u.y + 4.0f || u.y - (l.y + l.height) > std::max(u.height, l.height)) return std::nullopt;
  }
  CellGrid rows;
  std::vector<std::size_t> indices;
  std::size_t multi_run = 0;
  for (const auto& box : kept) {
    std::vector<ItemEntry> in;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const common::TextItem& it = items[i];
      const float cx = it.x + it.width * 0.5f;
      if (it.page == page && it.y >= box.y - 2.0f && it.y <= box.y + box.height + 2.0f && cx >= box.x &&
          cx <= box.x + box.width)
        in.emplace_back(i, &it);
    }
    // One box without text discards the whole table, not just its row.
    if (in.empty()) return std::nullopt;
    // The run count and the joined cell text both depend on reading order.
    sort_indexed_items_by_baseline_then_x(in);
    std::size_t runs = 1;
    for (std::size_t i = 0; i + 1 < in.size(); ++i) {
      const common::TextItem &a = *in[i].second, &b = *in[i + 1].second;
      // A wide gap on one line suggests several columns inside the box. Such boxes are counted and
      // judged together after the loop, so a single one need not spoil the table.
      if (std::fabs(line_key(a) - line_key(b)) <= 2.0f && b.x - (a.x + a.width) > kRunGap) ++runs;
    }
    multi_run += runs > 1;
    std::string cell;
    const common::TextItem* prev = nullptr;
    for (const auto& [i, it] : in) {
      const auto t = trimmed(it->text);
      if (!t.empty()) cell_text::push_item_text(cell, prev, *it, t);
    }
    // The cell can be empty although items were found, when they hold nothing but blanks.
    if (cell.empty() || extractor::chars::char_count(cell) > kMaxCellChars) return std::nullopt;
    for (const auto& e : in) indices.push_back(e.first);
    rows.push_back({cell});
  }
  const std::size_t n = kept.size();
  if (2 * multi_run >= n) {
    log().debug("  stacked-box rejected: {}/{} boxes hold multiple text runs", multi_run, n);
    return std::nullopt;
  }
  std::size_t chars_total = 0;
  for (const auto& r : rows) chars_total += extractor::chars::char_count(r.front());
  const std::size_t mean = chars_total / n, p = count_prose_first_cells(rows);
  // Both signs are needed: long entries on average, and prose in at least two fifths of the rows,
  // such as 2 of 5.
  if (mean >= kProseMeanChars && 5 * p >= 2 * n) {
    log().debug("  stacked-box rejected: prose rows (mean {} chars, prose words {}/{})", mean, p, n);
    return std::nullopt;
  }
  const std::size_t c = count_sentence_continuations(rows);
  // Two continuations always reject. A single one rejects stacks of up to five rows (4 >= 4) but
  // not six (4 < 5).
  if (n >= 2 && (c >= 2 || 4 * c >= n - 1)) {
    log().debug("  stacked-box rejected: {}/{} row pairs continue a sentence", c, n - 1);
    return std::nullopt;
  }
  const std::size_t m = count_numbered_first_cells(rows);
  if (2 * m >= n) {
    log().debug("  stacked-box rejected: {}/{} rows are numbered list items", m, n);
    return std::nullopt;
  }
  log().debug("page {}: stacked-box table: {} single-column rows", page, n);
  std::vector<float> row_pos;
  // kept and rows run in the same order, so each centre belongs to the row of the same index.
  for (const auto& b : kept) row_pos.push_back(b.y + b.height * 0.5f);
  return new_detected_table({kept.front().x + kept.front().width * 0.5f}, std::move(row_pos), std::move(rows),
                            std::move(indices));
}

}  // namespace folioscan::tables::detect_rects

// The clear-gutter test.
//
// The short column is judged by its run: its items between the lines that
// cross the gutter (a title, a table or a footnote across the page), so a
// running head above the title does not stretch it to the top of the page.
// Most of the run's rows must stand beside the larger side's lines, not
// above them as a title does.
#include "folioscan/layout/clear_gutter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "folioscan/common/float_orderings.h"
#include "folioscan/layout/item_measures.h"

namespace folioscan::layout {
namespace {

// Items within this of a row's baseline stand in that row.
constexpr float kRowSlack = 2.0f;
// The run stands beside the larger side when one of that side's lines lies
// within this share of its line pitch of the run's rows.
constexpr float kBesideReachPitches = 0.6f;
// A line spacing is at most this many ems of its text.
constexpr float kLineSpacingEms = 1.2f;
// This share of the run's rows stand beside the larger side's lines (a
// running head above the short column need not).
constexpr float kMinBesideShare = 0.5f;
// A side of values is this much narrower than the other side's text next
// to the gutter on the same rows, and this share of its rows lie on rows of
// the other side.
constexpr float kMaxValueWidthShare = 0.4f;
constexpr float kMinSharedRowShare = 0.5f;
// On a page of few items the short column holds this many rows.
constexpr std::size_t kMinFewItemsRows = 2;
// A row of words: this many, this share of its characters letters.
constexpr std::size_t kMinRowWords = 3;
constexpr float kMinRowLetterShare = 0.6f;
// Items of one row closer than this are one block of text.
constexpr float kMinGutterWidth = 8.0f;

using YItem = std::pair<float, const common::TextItem*>;

// Whether some value of the ascending list lies in [lo, hi].
bool any_within(const std::vector<float>& ascending, float lo, float hi) {
  const auto it = std::lower_bound(ascending.begin(), ascending.end(), lo);
  return it != ascending.end() && *it <= hi;
}

// Baselines of the items, one per row, descending.
std::vector<float> row_keys(const ItemRefs& items) {
  std::vector<float> ys;
  for (const common::TextItem* it : items)
    if (std::isfinite(it->y)) ys.push_back(it->y);
  common::sort_f32_desc(ys);
  std::vector<float> rows;
  for (float y : ys)
    if (rows.empty() || rows.back() - y > kRowSlack) rows.push_back(y);
  return rows;
}

// The median distance between neighbouring rows; 0 for fewer than two.
float median_row_step(const std::vector<float>& rows_desc) {
  std::vector<float> gaps;
  for (std::size_t i = 1; i < rows_desc.size(); ++i) gaps.push_back(rows_desc[i - 1] - rows_desc[i]);
  if (gaps.empty()) return 0;
  common::sort_f32_asc(gaps);
  return gaps[gaps.size() / 2];
}

float side_text_width(const ItemRefs& items) {
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  for (const common::TextItem* it : items) {
    lo = std::fmin(lo, it->x);
    hi = std::fmax(hi, item_right(*it));
  }
  return hi - lo;
}

// The smaller side's longest run of items that no crossing line parts,
// leaving out the items on a crossed row; top first.
std::vector<YItem> longest_run(const ItemRefs& side, const std::vector<float>& crossing_asc) {
  std::vector<YItem> kept;
  for (const common::TextItem* it : side)
    if (!any_within(crossing_asc, it->y - kRowSlack, it->y + kRowSlack)) kept.emplace_back(it->y, it);
  common::sort_f32_keyed_desc(kept);
  std::size_t best_from = 0, best_len = 0, from = 0;
  for (std::size_t i = 1; i <= kept.size(); ++i) {
    if (i < kept.size() && !any_within(crossing_asc, kept[i].first, kept[i - 1].first)) continue;
    if (i - from > best_len) {
      best_len = i - from;
      best_from = from;
    }
    from = i;
  }
  return {kept.begin() + static_cast<std::ptrdiff_t>(best_from),
          kept.begin() + static_cast<std::ptrdiff_t>(best_from + best_len)};
}

// The font size of most of the items' characters: a figure's many short
// labels beside a few lines of text do not set the text's line spacing.
// NaN for no sized character.
float text_size(const ItemRefs& items) {
  std::vector<std::pair<float, std::size_t>> sizes;
  std::size_t chars = 0;
  for (const common::TextItem* it : items)
    if (std::isfinite(it->font_size) && !it->text.empty()) {
      sizes.emplace_back(it->font_size, it->text.size());
      chars += it->text.size();
    }
  common::sort_f32_keyed_asc(sizes);
  std::size_t seen = 0;
  for (const auto& [size, n] : sizes)
    if ((seen += n) * 2 > chars) return size;
  return std::numeric_limits<float>::quiet_NaN();
}

// Some row of the items holds kMinRowWords words, most characters letters.
bool has_word_row(const ItemRefs& items) {
  std::vector<YItem> by_y;
  for (const common::TextItem* it : items)
    if (std::isfinite(it->y)) by_y.emplace_back(it->y, it);
  common::sort_f32_keyed_desc(by_y);
  WordCounts row;
  for (std::size_t i = 0; i < by_y.size(); ++i) {
    if (i > 0 && by_y[i - 1].first - by_y[i].first > kRowSlack) row = {};
    row.add(by_y[i].second->text);
    if (row.wordy(kMinRowWords, kMinRowLetterShare)) return true;
  }
  return false;
}

}  // namespace

bool is_value_column(const ItemRefs& side, const ItemRefs& other, float c) {
  if (side.empty() || other.empty()) return false;
  std::vector<YItem> by_y;
  for (const common::TextItem* it : other)
    if (std::isfinite(it->y)) by_y.emplace_back(it->y, it);
  common::sort_f32_keyed_asc(by_y);
  const std::vector<float> rows = row_keys(side);
  std::vector<float> beside_widths;
  for (float y : rows) {
    auto from = std::lower_bound(by_y.begin(), by_y.end(), y - kRowSlack,
                                 [](const YItem& e, float v) { return e.first < v; });
    std::vector<std::pair<float, float>> spans;
    for (auto it = from; it != by_y.end() && it->first <= y + kRowSlack; ++it)
      spans.emplace_back(it->second->x, item_right(*it->second));
    if (spans.empty()) continue;
    std::sort(spans.begin(), spans.end());
    // The row's text next to the gutter: its items merged where closer
    // than a gutter, the block nearest c.
    float best_distance = std::numeric_limits<float>::infinity(), width = 0;
    for (std::size_t i = 0; i < spans.size();) {
      float lo = spans[i].first, hi = spans[i].second;
      std::size_t j = i + 1;
      for (; j < spans.size() && spans[j].first - hi < kMinGutterWidth; ++j) hi = std::max(hi, spans[j].second);
      const float distance = std::min(std::fabs(lo - c), std::fabs(hi - c));
      if (distance < best_distance) {
        best_distance = distance;
        width = hi - lo;
      }
      i = j;
    }
    beside_widths.push_back(width);
  }
  if (static_cast<float>(beside_widths.size()) < kMinSharedRowShare * static_cast<float>(rows.size()) ||
      beside_widths.empty())
    return false;
  common::sort_f32_asc(beside_widths);
  return side_text_width(side) < kMaxValueWidthShare * beside_widths[beside_widths.size() / 2];
}

bool values_beside(const ItemRefs& items, float lo, float c, float hi, bool left_outer, bool right_outer) {
  ItemRefs left, right;
  for (const common::TextItem* it : items) {
    if (it->x < c && item_right(*it) > c) continue;
    const float mid = item_mid(*it);
    if (mid >= lo && mid <= c) left.push_back(it);
    else if (mid > c && mid <= hi) right.push_back(it);
  }
  return (right_outer && is_value_column(right, left, c)) || (left_outer && is_value_column(left, right, c));
}

std::optional<std::size_t> clear_gutter_at(const ItemRefs& items, float c, const ClearGutterNeeds& needs) {
  ItemRefs left, right;
  std::vector<float> crossing;
  for (const common::TextItem* it : items) {
    if (!std::isfinite(it->y)) continue;
    if (it->x < c && item_right(*it) > c) {
      crossing.push_back(it->y);
      continue;
    }
    const float mid = item_mid(*it);
    if (!std::isnan(mid)) (mid <= c ? left : right).push_back(it);
  }
  const bool left_smaller = left.size() <= right.size();
  const ItemRefs& smaller = left_smaller ? left : right;
  const ItemRefs& larger = left_smaller ? right : left;
  if (smaller.empty() || larger.size() < needs.min_larger_items) return std::nullopt;
  common::sort_f32_asc(crossing);
  const std::vector<YItem> run = longest_run(smaller, crossing);
  if (run.empty()) return std::nullopt;
  // An item on the row of a line that crosses the white among the larger
  // side's rows is the rest of that line past a wide word space (a justified
  // line's sentence space beside a listing's short lines): where the smaller
  // side holds as many such rests as items of its run, the white is the
  // spaces of its rows, no gutter. Rows across above or below the larger
  // side's own rows (a title over the columns) say nothing.
  float larger_top = -std::numeric_limits<float>::infinity(), larger_bottom = -larger_top;
  for (const common::TextItem* it : larger) {
    if (any_within(crossing, it->y - kRowSlack, it->y + kRowSlack)) continue;
    larger_top = std::max(larger_top, it->y);
    larger_bottom = std::min(larger_bottom, it->y);
  }
  std::size_t rests = 0;
  for (const common::TextItem* it : smaller)
    rests += it->y >= larger_bottom && it->y <= larger_top && any_within(crossing, it->y - kRowSlack, it->y + kRowSlack);
  if (rests >= run.size()) return std::nullopt;
  const std::vector<float> larger_rows = row_keys(larger);
  ItemRefs run_items;
  for (const auto& [y, it] : run) run_items.push_back(it);
  // Half a line: the pitch of the larger side's rows, but no more than the
  // run's own line spacing (sparse rows beside it are not its neighbours).
  float pitch = median_row_step(larger_rows);
  if (const float size = text_size(run_items); std::isfinite(size)) pitch = std::min(pitch, kLineSpacingEms * size);
  const float reach = std::max(kRowSlack, kBesideReachPitches * pitch);
  const std::vector<float> larger_asc(larger_rows.rbegin(), larger_rows.rend());
  const std::vector<float> rows = row_keys(run_items);
  std::size_t beside = 0;
  for (float y : rows) beside += any_within(larger_asc, y - reach, y + reach);
  if (static_cast<float>(beside) < kMinBesideShare * static_cast<float>(rows.size())) return std::nullopt;
  if (is_value_column(run_items, larger, c)) return std::nullopt;
  if (needs.few_items) {
    if (rows.size() < kMinFewItemsRows || !has_word_row(run_items) || !has_word_row(larger)) return std::nullopt;
    float top = -std::numeric_limits<float>::infinity(), bottom = -top;
    for (const ItemRefs* side : {&left, &right})
      for (const common::TextItem* it : *side) {
        top = std::max(top, it->y);
        bottom = std::min(bottom, it->y);
      }
    if (any_within(crossing, bottom + kRowSlack, top - kRowSlack)) return std::nullopt;
  }
  return smaller.size();
}

}  // namespace folioscan::layout

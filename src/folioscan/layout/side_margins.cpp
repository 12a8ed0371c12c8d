// Side margins: a white strip between the outermost items and the text
// block, few short items beyond it, prose rows along the block's edge.
#include "folioscan/layout/side_margins.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/text/unicode_space.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/layout/item_measures.h"

namespace folioscan::layout {
namespace {

// Pages with fewer items have no text block to speak of.
constexpr std::size_t kMinMarginPageItems = 20;
// The white strip between a margin and the text block is at least this wide
// (wider than any gutter of a table's columns or a list's hanging marker).
constexpr float kMinMarginGap = 24.0f;
// A margin holds few items, each short, in a band narrow beside the block.
constexpr float kMaxMarginItemShare = 0.1f;
constexpr std::size_t kMaxMarginWords = 12;
constexpr float kMaxMarginBandShare = 0.25f;
// The text block's edge along the margin is set by prose rows: rows of this
// many words that start (or end) within this many points of the edge.
constexpr std::size_t kMinMarginProseRowWords = 4;
constexpr std::size_t kMinMarginEdgeRows = 8;
constexpr float kMarginEdgeReach = 24.0f;
constexpr float kMarginRowTolerance = 2.0f;
// A lone number of up to this many digits in a margin is the page's number.
constexpr std::size_t kMaxMarginNumberDigits = 4;

// Turned a quarter, within this many degrees.
constexpr float kTurnSlack = 5.0f;

bool is_turned(const common::TextItem& it) {
  const float r = std::fmod(std::fabs(it.rotation), 180.0f);
  return std::fabs(r - 90.0f) <= kTurnSlack;
}

bool is_margin_number(std::string_view t) {
  return !t.empty() && t.size() <= kMaxMarginNumberDigits &&
         std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::size_t item_words(const common::TextItem& it) { return base::text::split_white_space(it.text).size(); }

bool margin_usable(const common::TextItem& it) {
  return std::isfinite(it.x) && std::isfinite(it.width) && std::isfinite(it.y) && it.width >= 0 &&
         !base::text::trim_white_space(it.text).empty();
}

// Rows of prose of the body whose start (left margin) or end (right margin)
// lies near the block's edge.
std::size_t margin_edge_prose_rows(std::vector<const common::TextItem*> body, bool left_margin, float edge) {
  common::stable_sort(body, [](const common::TextItem* a, const common::TextItem* b) { return common::total_less(b->y, a->y); });
  std::size_t rows = 0;
  for (std::size_t i = 0; i < body.size();) {
    std::size_t j = i, n = 0;
    float reach = left_margin ? INFINITY : -INFINITY;
    for (; j < body.size() && std::fabs(body[j]->y - body[i]->y) <= kMarginRowTolerance; ++j) {
      n += item_words(*body[j]);
      reach = left_margin ? std::fmin(reach, body[j]->x) : std::fmax(reach, item_right(*body[j]));
    }
    if (n >= kMinMarginProseRowWords && std::fabs(reach - edge) <= kMarginEdgeReach) ++rows;
    i = j;
  }
  return rows;
}

// The margin items on one side: `order` holds the usable items sorted from
// that side inwards. The cut is the widest white strip that leaves few short
// items outside it.
std::vector<const common::TextItem*> margin_side(const std::vector<const common::TextItem*>& order, bool left_margin,
                                         float block_width) {
  const std::size_t max_items = static_cast<std::size_t>(kMaxMarginItemShare * static_cast<float>(order.size()));
  auto inner = [&](const common::TextItem* it) { return left_margin ? it->x : item_right(*it); };
  auto outer = [&](const common::TextItem* it) { return left_margin ? item_right(*it) : it->x; };
  std::optional<std::size_t> cut;
  float best_gap = 0;
  float reach = outer(order.front());
  for (std::size_t k = 1; k <= max_items && k < order.size(); ++k) {
    if (item_words(*order[k - 1]) > kMaxMarginWords) break;
    const float gap = left_margin ? inner(order[k]) - reach : reach - inner(order[k]);
    if (gap >= kMinMarginGap && gap > best_gap) best_gap = gap, cut = k;
    reach = left_margin ? std::fmax(reach, outer(order[k])) : std::fmin(reach, outer(order[k]));
  }
  if (!cut) return {};
  float band_lo = INFINITY, band_hi = -INFINITY;
  for (std::size_t k = 0; k < *cut; ++k) {
    band_lo = std::fmin(band_lo, order[k]->x);
    band_hi = std::fmax(band_hi, item_right(*order[k]));
  }
  if (band_hi - band_lo > kMaxMarginBandShare * block_width) return {};
  std::vector<const common::TextItem*> body(order.begin() + static_cast<std::ptrdiff_t>(*cut), order.end());
  if (margin_edge_prose_rows(body, left_margin, inner(order[*cut])) < kMinMarginEdgeRows) return {};
  return {order.begin(), order.begin() + static_cast<std::ptrdiff_t>(*cut)};
}

}  // namespace

std::vector<std::size_t> side_margin_indices(const std::vector<common::TextItem>& page_items) {
  std::vector<const common::TextItem*> order;
  for (const auto& it : page_items)
    if (margin_usable(it)) order.push_back(&it);
  if (order.size() < kMinMarginPageItems) return {};
  float lo = INFINITY, hi = -INFINITY;
  for (const auto* it : order) lo = std::fmin(lo, it->x), hi = std::fmax(hi, item_right(*it));
  const float width = hi - lo;
  common::stable_sort(order, [](const common::TextItem* a, const common::TextItem* b) { return common::total_less(a->x, b->x); });
  std::vector<const common::TextItem*> margin = margin_side(order, true, width);
  common::stable_sort(order, [](const common::TextItem* a, const common::TextItem* b) {
    return common::total_less(item_right(*b), item_right(*a));
  });
  for (const auto* it : margin_side(order, false, width)) margin.push_back(it);
  std::vector<std::size_t> out;
  for (const auto* it : margin) out.push_back(static_cast<std::size_t>(it - page_items.data()));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<common::TextItem> take_side_margin_items(std::vector<common::TextItem>& page_items) {
  const auto taken_at = side_margin_indices(page_items);
  if (taken_at.empty()) return {};
  std::vector<common::TextItem> kept, taken;
  std::size_t next = 0;
  for (std::size_t i = 0; i < page_items.size(); ++i) {
    const bool take = next < taken_at.size() && taken_at[next] == i;
    if (take) ++next;
    (take ? taken : kept).push_back(std::move(page_items[i]));
  }
  page_items = std::move(kept);
  return taken;
}

namespace {

// Within this many points on each axis an item stands at a mark's spot.
constexpr float kSameSpot = 1.0f;

// Marks kept in cells of kSameSpot on each side; a cell keeps at most this
// many (a spot repeated on every page needs two pages' marks to be found).
constexpr std::size_t kMaxMarksPerCell = 16;

using SpotCell = std::pair<long, long>;

// Past this a coordinate is no place on a page (and would not fit a cell).
constexpr float kFarthestSpot = 1e7f;

bool on_page(float x, float y) { return std::fabs(x) <= kFarthestSpot && std::fabs(y) <= kFarthestSpot; }

SpotCell spot_cell(float x, float y) {
  return {std::lround(std::floor(x / kSameSpot)), std::lround(std::floor(y / kSameSpot))};
}

}  // namespace

MarginSpots::MarginSpots(std::vector<MarginMark> marks) : marks_(std::move(marks)) {
  for (std::size_t k = 0; k < marks_.size(); ++k) {
    const MarginMark& m = marks_[k];
    if (!on_page(m.x, m.y)) continue;
    auto& cell = cells_[spot_cell(m.x, m.y)];
    const auto same_text = std::count_if(cell.begin(), cell.end(), [&](std::size_t c) { return marks_[c].text == m.text; });
    if (same_text < 2 && cell.size() < kMaxMarksPerCell) cell.push_back(k);
  }
}

bool MarginSpots::marked(const common::TextItem& it, std::string_view text) const {
  const bool number = is_margin_number(text);
  const SpotCell home = spot_cell(it.x, it.y);
  for (long dx = -1; dx <= 1; ++dx)
    for (long dy = -1; dy <= 1; ++dy) {
      const auto cell = cells_.find({home.first + dx, home.second + dy});
      if (cell == cells_.end()) continue;
      for (const std::size_t k : cell->second) {
        const MarginMark& m = marks_[k];
        if (m.page != it.page && std::fabs(m.x - it.x) <= kSameSpot && std::fabs(m.y - it.y) <= kSameSpot &&
            (number ? m.text.empty() : m.text == text))
          return true;
      }
    }
  return false;
}

void MarginSpots::flag(const std::vector<common::TextItem>& items, std::vector<bool>& flags) const {
  if (cells_.empty() || flags.size() != items.size()) return;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (flags[i] || !margin_usable(it) || is_turned(it) || !on_page(it.x, it.y)) continue;
    flags[i] = marked(it, base::text::trim_white_space(it.text));
  }
}

bool is_margin_furniture_text(std::string_view trimmed, std::size_t pages) {
  return is_margin_number(trimmed) || pages >= 2;
}

MarginMark margin_mark(const common::TextItem& item) {
  std::string t(base::text::trim_white_space(item.text));
  return {item.page, item.x, item.y, is_margin_number(t) ? std::string() : std::move(t)};
}

std::vector<MarginMark> flag_margin_furniture(const std::vector<common::TextItem>& items, std::vector<bool>& flags) {
  std::vector<MarginMark> marks;
  if (flags.size() != items.size()) return marks;
  std::map<std::uint32_t, std::vector<std::size_t>> by_page;
  for (std::size_t i = 0; i < items.size(); ++i) by_page[items[i].page].push_back(i);
  // (document index, trimmed text) of every margin item.
  std::vector<std::pair<std::size_t, std::string>> margin;
  std::map<std::string, std::set<std::uint32_t>> pages_of;
  for (const auto& [page, at] : by_page) {
    std::vector<common::TextItem> page_items;
    page_items.reserve(at.size());
    for (std::size_t i : at) page_items.push_back(items[i]);
    for (std::size_t k : side_margin_indices(page_items)) {
      std::string t(base::text::trim_white_space(page_items[k].text));
      pages_of[t].insert(page);
      margin.emplace_back(at[k], std::move(t));
    }
  }
  for (const auto& [i, t] : margin)
    if (is_margin_furniture_text(t, pages_of[t].size())) {
      flags[i] = true;
      marks.push_back(margin_mark(items[i]));
    }
  // Text turned a quarter beside the text block (an archive's identifier
  // printed up the margin) is no part of the page's reading.
  for (const auto& [page, at] : by_page) {
    float lo = INFINITY, hi = -INFINITY;
    std::size_t upright = 0;
    for (std::size_t i : at) {
      if (is_turned(items[i]) || !margin_usable(items[i])) continue;
      lo = std::fmin(lo, items[i].x), hi = std::fmax(hi, item_right(items[i]));
      ++upright;
    }
    if (upright < kMinMarginPageItems) continue;
    for (std::size_t i : at)
      if (is_turned(items[i]) && (item_right(items[i]) <= lo || items[i].x >= hi)) flags[i] = true;
  }
  return marks;
}

}  // namespace folioscan::layout

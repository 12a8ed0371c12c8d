// Page-number detection across pages: numbers that the in-line rules took for
// text are confirmed as page furniture when they repeat in a running line and
// grow with the page, stand beside their neighbour on a two-page spread, or
// alternate sides from page to page as book page numbers do.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/layout_routines.h"
#include "folioscan/layout/page_number_passes.h"

namespace folioscan::layout::page_numbers {
namespace {

constexpr std::uint64_t kRunningSharePercent = 30;
constexpr std::uint64_t kMinRunningPages = 4;
constexpr float kHeightMatch = 3.0f;
constexpr float kFontMatch = 1.0f;
// Print counts as small on a spread below a fortieth of the text's width: under 15 where the text
// is 600 wide.
constexpr float kSpreadFontShare = 1.0f / 40.0f;
// Stands in for a missing number limit, and is also the one 32-bit value that has no successor.
constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;

using Extents = std::map<std::uint32_t, std::pair<float, float>>;

// Least left and greatest right edge of each page's non-blank items. A page with blank items alone
// gets no entry, so lookups must allow for a missing page.
Extents page_extents(const std::vector<common::TextItem>& items) {
  Extents out;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (const auto& it : items) {
    if (extractor::chars::trim(it.text).empty()) continue;
    auto [e, fresh] = out.try_emplace(it.page, kInf, -kInf);
    e->second.first = std::fmin(e->second.first, it.x);
    e->second.second = std::fmax(e->second.second, it.x + extractor::effective_item_width(it));
  }
  return out;
}

// A number read as text and not yet confirmed as furniture: the only kind the spread pass sets out
// to confirm.
bool vetoed(const PageNumberMarks& m, std::size_t i) { return m.in_text[i] && !m.furniture[i]; }

// Judges the k-th number of every occurrence as one series in page order: no value over the limit,
// four fifths of the values distinct, and four fifths of the steps in keeping with the pages.
// `out` is added to only on success. The caller has made sure that the pages differ and that each
// occurrence has a k-th number.
bool position_confirmed(const std::vector<RunningLineOccurrence>& occ, std::size_t k, std::optional<std::uint32_t> limit,
                        std::vector<std::size_t>& out) {
  struct Entry {
    std::uint32_t page, value;
    std::size_t item;
  };
  std::vector<Entry> e;
  for (const auto& o : occ) e.push_back({o.page, o.edge_numbers[k].second, o.edge_numbers[k].first});
  common::stable_sort(e, [](const Entry& a, const Entry& b) { return a.page < b.page; });
  std::set<std::uint32_t> values;
  for (const auto& x : e) {
    if (limit && x.value > *limit) return false;
    values.insert(x.value);
  }
  const std::uint64_t n = e.size();
  // Turns away a number that stays the same, such as the total in "7 of 120". Of 10 occurrences 8
  // must differ.
  if (5 * values.size() < 4 * n) return false;
  std::uint64_t consistent = 0;
  for (std::size_t i = 1; i < e.size(); ++i) {
    // A falling value counts as a step of 0, which matches no page step because the pages differ.
    const std::uint32_t vs = e[i].value > e[i - 1].value ? e[i].value - e[i - 1].value : 0;
    const std::uint32_t ps = e[i].page - e[i - 1].page;
    // The value may grow by one per page or by two, as 10, 12, 14 on pages 5, 6, 7. The bound on
    // `ps` keeps 2 * ps from wrapping.
    consistent += vs == ps || (ps < 0x80000000u && vs == 2 * ps);
  }
  // There are n - 1 steps, hence the added 4: 11 occurrences have 10 steps and need 8 that fit (5
  // * 8 + 4 = 44 = 4 * 11).
  if (5 * consistent + 4 < 4 * n) return false;
  for (const auto& x : e) out.push_back(x.item);
  return true;
}

}  // namespace

// Rounds the share up and never goes below the minimum: 50 pages ask for 15, 14 for 5, and 10 for
// 4 instead of 3.
std::uint64_t running_line_pages(std::uint32_t page_count) {
  // 64 bits: 30 x page_count overflows 32 for large counts.
  return std::max<std::uint64_t>((kRunningSharePercent * page_count + 99) / 100, kMinRunningPages);
}

void confirm_running_lines(const std::vector<common::TextItem>& items, std::uint32_t page_count, const RunningLines& running,
                           PageNumberMarks& marks) {
  const std::uint64_t t = running_line_pages(page_count);
  const auto limit = number_limit(page_count);
  (void)items;
  for (const auto& [key, occ] : running) {
    if (occ.size() < t) continue;
    std::set<std::uint32_t> pages;
    float lo = std::numeric_limits<float>::infinity(), hi = -std::numeric_limits<float>::infinity();
    for (const auto& o : occ) {
      pages.insert(o.page);
      lo = std::fmin(lo, o.y);
      hi = std::fmax(hi, o.y);
    }
    // A line found twice on one page is passed over; its page step would be 0.
    if (pages.size() != occ.size()) continue;
    if (!(hi - lo < kMaxRunningSpread)) continue;
    const std::size_t e = occ.front().edge_numbers.size();
    bool same = e >= 1;
    for (const auto& o : occ) same = same && o.edge_numbers.size() == e;
    if (!same) continue;
    // Each position is judged by itself, so in a line with a fixed chapter number and a growing
    // page number only the latter is flagged.
    for (std::size_t k = 0; k < e; ++k) {
      std::vector<std::size_t> flagged;
      if (position_confirmed(occ, k, limit, flagged))
        for (std::size_t i : flagged) marks.furniture[i] = true;
    }
  }
}

// Within one page, a number read as text is confirmed when its predecessor or successor stands in
// the opposite outer quarter at nearly the same height. Both must be small print, and the
// neighbour must not itself be vetoed.
void confirm_spreads(const std::vector<common::TextItem>& items, const Candidates& cands, PageNumberMarks& marks) {
  const Extents extents = page_extents(items);
  std::map<std::uint32_t, std::vector<std::size_t>> by_page;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (cands[i]) by_page[items[i].page].push_back(i);
  for (const auto& [page, idx] : by_page) {
    auto e = extents.find(page);
    if (e == extents.end()) continue;
    const auto [lo, hi] = e->second;
    const float width = hi - lo;
    if (!(width > 0)) continue;
    const float quarter = width * 0.25f, small = width * kSpreadFontShare;
    auto side_of = [&](const common::TextItem& it) -> std::optional<std::uint8_t> {
      const float c = it.x + extractor::effective_item_width(it) * 0.5f;
      if (c <= lo + quarter) return kLeftColumn;
      if (c >= hi - quarter) return kRightColumn;
      return std::nullopt;
    };
    // Heights by value and side, gathered before anything is flagged, so a number confirmed below
    // does not go on to confirm another.
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::vector<float>> standing;
    for (std::size_t i : idx) {
      if (vetoed(marks, i) || !(items[i].font_size < small)) continue;
      if (auto s = side_of(items[i])) standing[{*cands[i], *s}].push_back(items[i].y);
    }
    for (auto& [k, ys] : standing) common::sort_f32_asc(ys);
    for (std::size_t i : idx) {
      if (!vetoed(marks, i) || !(items[i].font_size < small)) continue;
      const auto s = side_of(items[i]);
      if (!s) continue;
      const std::uint8_t other = *s == kLeftColumn ? kRightColumn : kLeftColumn;
      const std::uint32_t v = *cands[i];
      const float y = items[i].y;
      for (int d : {-1, 1}) {
        // Keeps v - 1 and v + 1 from wrapping at 0 and at the largest value.
        if ((d < 0 && v < 1) || (d > 0 && v == kNoLimit)) continue;
        auto l = standing.find({d < 0 ? v - 1 : v + 1, other});
        if (l == standing.end()) continue;
        // The heights are sorted, so the first one above y - 3 decides: if it is not below y + 3,
        // no later one is. For y = 30 and heights 20 and 31, 31 matches.
        auto it = std::upper_bound(l->second.begin(), l->second.end(), y - kHeightMatch,
                                   [](float a, float b) { return common::total_less(a, b); });
        if (it != l->second.end() && *it < y + kHeightMatch) {
          marks.furniture[i] = true;
          break;
        }
      }
    }
  }
}

// Confirms a number read as text by two others with the same offset from their page, both on the
// opposite side: one on an adjacent page and one on a third page. A "12" on the left of page 10
// (offset 2) is borne out by "11" on the right of page 9 and "15" on the right of page 13.
void confirm_alternating_sides(const std::vector<common::TextItem>& items, const Candidates& cands, std::uint32_t page_count,
                               PageNumberMarks& marks) {
  const std::uint32_t limit = number_limit(page_count).value_or(kNoLimit);
  const Extents extents = page_extents(items);
  const std::vector<bool> furniture = marks.furniture;
  auto standing = [&](std::size_t i) { return !(marks.in_text[i] && !furniture[i]); };
  SideOffsetTable a;
  std::map<std::pair<std::uint8_t, std::int64_t>, std::vector<std::size_t>> b;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!cands[i] || *cands[i] > limit || !standing(i)) continue;
    const std::uint8_t s = column_side(extents, items, i);
    if (s == kNeitherColumn) continue;
    // Signed, since a value can be smaller than its page index: 3 on page 10 gives -7.
    const std::int64_t off = static_cast<std::int64_t>(*cands[i]) - static_cast<std::int64_t>(items[i].page);
    a[{items[i].page, s, off}].push_back(i);
    b[{s, off}].push_back(i);
  }
  // Height order lets the scan for the third page stop at the first item too high to match.
  for (auto& [k, v] : b)
    common::stable_sort(v, [&](std::size_t x, std::size_t y) { return common::total_less(items[x].y, items[y].y); });
  for (std::size_t l = 0; l < items.size(); ++l) {
    if (!cands[l] || !marks.in_text[l] || furniture[l] || *cands[l] > limit) continue;
    const std::uint8_t s = column_side(extents, items, l);
    if (s == kNeitherColumn) continue;
    const std::uint8_t other = s == kLeftColumn ? kRightColumn : kLeftColumn;
    const std::int64_t off = static_cast<std::int64_t>(*cands[l]) - static_cast<std::int64_t>(items[l].page);
    auto bl = b.find({other, off});
    if (bl == b.end()) continue;
    const auto partner = find_adjacent_page_partner(a, items, l, items[l].page, s, off);
    if (!partner) continue;
    const auto& list = bl->second;
    const float y = items[l].y;
    for (std::size_t p = count_lower_items(list, items, l); p < list.size() && items[list[p]].y < y + kHeightMatch; ++p) {
      const common::TextItem& k = items[list[p]];
      // The witness must come from a page other than the number's own and its partner's, so three
      // pages always agree.
      if (k.page != items[l].page && k.page != items[*partner].page &&
          std::fabs(items[l].font_size - k.font_size) < kFontMatch) {
        marks.furniture[l] = true;
        break;
      }
    }
  }
}

}  // namespace folioscan::layout::page_numbers

namespace folioscan::layout {

// Tries the page before, then the page after, and returns the index in `items` of the first entry
// on the opposite side with the same offset whose height and font size differ by less than the
// tolerances. `side` is that of item `l`, not of the partner.
std::optional<std::size_t> find_adjacent_page_partner(const SideOffsetTable& table, const std::vector<common::TextItem>& items,
                                                      std::size_t l, std::uint32_t page, std::uint8_t side,
                                                      std::int64_t offset) {
  const std::uint8_t other = side == kLeftColumn ? kRightColumn : kLeftColumn;
  for (int d : {-1, 1}) {
    if ((d < 0 && page < 1) || (d > 0 && page == 0xFFFFFFFFu)) continue;
    auto it = table.find({d < 0 ? page - 1 : page + 1, other, offset});
    if (it == table.end()) continue;
    for (std::size_t j : it->second)
      if (std::fabs(items[j].y - items[l].y) < page_numbers::kHeightMatch && std::fabs(items[j].font_size - items[l].font_size) < page_numbers::kFontMatch)
        return j;
  }
  return std::nullopt;
}

}  // namespace folioscan::layout

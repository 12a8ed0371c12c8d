// Running heads that change from section to section: a book or script prints
// the current section's title at the head of its pages ("3.2.
// FUNDAMENTALGRUPPE" on every odd page of that section), so no one text
// repeats on enough pages to be told as a running row. What repeats is the
// slot: the top (or bottom) row of many pages stands at one height in one
// style, and many of its texts recur on a few pages each. Every short text
// of such a slot is furniture; body text that happens to open pages at the
// same height seldom recurs, so it forms no slot.
#include "folioscan/layout/section_heads.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "folioscan/common/float_orderings.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/layout/repeat_text.h"

namespace folioscan::layout {
namespace {

using common::TextItem;

constexpr std::uint32_t kMinSlotPages = 4;
constexpr std::uint64_t kSlotPagePercent = 25;
// At least this share of the slot's rows, and this many, carry a text seen
// on another page of the slot; and at least two texts recur, or the head
// does not change (one running title is the running rows' rule's).
constexpr double kMinRecurringShare = 0.3;
constexpr std::size_t kMinRecurringRows = 4;
constexpr std::size_t kMinRecurringTexts = 2;
constexpr std::size_t kMinSlotChars = 3;
// A head names a section; a row of more words is a line of text.
constexpr std::size_t kMaxHeadWords = 12;
// Items within this of a page's top (or bottom) row stand in it, as a head's
// page number does.
constexpr float kRowTolerance = 1.0f;

// Height to the nearest point, size to the nearest half point, face and
// weight: what a running head keeps from page to page.
using SlotKey = std::tuple<std::int32_t, std::int32_t, std::string, bool, bool>;

struct EdgeRow {
  std::vector<std::size_t> items;  // ascending x
  std::string text;
};

bool counts(const TextItem& it) {
  return (it.kind == common::TextItemKind::Text || it.kind == common::TextItemKind::FormField) &&
         !fonts::text_utils::trim_ws(it.text).empty();
}

// The top (or bottom) row of each page among `items`.
std::map<std::uint32_t, EdgeRow> edge_rows(const std::vector<TextItem>& items, bool top) {
  std::map<std::uint32_t, float> edge;
  for (const auto& it : items) {
    if (!counts(it)) continue;
    auto [at, fresh] = edge.emplace(it.page, it.y);
    if (!fresh && (top ? it.y > at->second : it.y < at->second)) at->second = it.y;
  }
  std::map<std::uint32_t, EdgeRow> out;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (counts(items[i]) && std::fabs(items[i].y - edge[items[i].page]) <= kRowTolerance)
      out[items[i].page].items.push_back(i);
  for (auto& [page, row] : out) {
    std::stable_sort(row.items.begin(), row.items.end(),
                     [&](std::size_t a, std::size_t b) { return common::total_less(items[a].x, items[b].x); });
    std::string joined;
    for (std::size_t i : row.items) joined += (joined.empty() ? "" : " ") + items[i].text;
    row.text = normalize_repeat_text(joined);
  }
  return out;
}

// The face and size (half points) that set most characters among `items`:
// the body's, whose lines stand in the margin bands beside the heads.
std::pair<std::string, std::int32_t> body_style(const std::vector<TextItem>& items) {
  std::map<std::pair<std::string, std::int32_t>, std::size_t> chars;
  for (const auto& it : items)
    if (counts(it)) chars[{it.font, common::round_to_i32(it.font_size * 2.0f)}] += it.text.size();
  std::pair<std::string, std::int32_t> best;
  std::size_t most = 0;
  for (const auto& [style, n] : chars)
    if (n > most) most = n, best = style;
  return best;
}

SlotKey slot_key(const std::vector<TextItem>& items, const EdgeRow& row) {
  // The item of most characters sets the style: a page number beside the
  // head may be set in another face.
  const TextItem* main = &items[row.items.front()];
  for (std::size_t i : row.items)
    if (items[i].text.size() > main->text.size()) main = &items[i];
  return SlotKey{common::round_to_i32(main->y), common::round_to_i32(main->font_size * 2.0f), main->font, main->bold,
                 main->italic};
}

void flag_slots(const std::vector<TextItem>& items, std::uint32_t page_count, bool top, std::vector<bool>& flags) {
  const std::uint64_t min_pages = std::max<std::uint64_t>(kMinSlotPages, std::uint64_t{page_count} * kSlotPagePercent / 100);
  // A slot in the body's face and size may be the body itself, opening
  // pages with a table's repeated head: it is left alone.
  const auto body = body_style(items);
  std::map<SlotKey, std::vector<const EdgeRow*>> slots;
  const auto rows = edge_rows(items, top);
  for (const auto& [page, row] : rows) {
    const std::size_t chars = fonts::text::char_count(row.text);
    if (chars < kMinSlotChars || all_chars_equal(row.text)) continue;
    if (fonts::text_utils::words(row.text).size() > kMaxHeadWords) continue;
    slots[slot_key(items, row)].push_back(&row);
  }
  for (const auto& [key, members] : slots) {
    if (members.size() < min_pages) continue;
    if (std::get<2>(key) == body.first && std::get<1>(key) == body.second) continue;
    std::map<std::string, std::size_t> seen;
    for (const EdgeRow* row : members) ++seen[row->text];
    std::size_t recurring = 0, texts = 0;
    for (const auto& [text, n] : seen)
      if (n >= 2) recurring += n, ++texts;
    if (recurring < kMinRecurringRows || texts < kMinRecurringTexts ||
        static_cast<double>(recurring) < kMinRecurringShare * static_cast<double>(members.size()))
      continue;
    // A section short enough to head one page only stands in the slot too.
    for (const EdgeRow* row : members)
      for (std::size_t i : row->items)
        if (i < flags.size()) flags[i] = true;
  }
}

}  // namespace

void flag_section_heads(const std::vector<TextItem>& items, std::uint32_t page_count, std::vector<bool>& flags) {
  flag_slots(items, page_count, true, flags);
  flag_slots(items, page_count, false, flags);
}

}  // namespace folioscan::layout

// The reading order of one line's items: their characters joined into the
// visual stream, turned into logical order, items ordered by where their
// letters and digits landed, the others placed between their neighbours,
// and the logical stream cut back into one slice per item.
#include <algorithm>
#include <cmath>
#include <limits>

#include "folioscan/extractor/bidi_marks.h"
#include "folioscan/extractor/bidi_paragraph.h"
#include "folioscan/extractor/bidi_reorder.h"
#include "folioscan/extractor/char_classes.h"

namespace folioscan::extractor::bidi {
namespace {

// Items further apart than this share of the font size are separated by a
// space in the stream; numbers, separators and signs on both sides join
// more readily.
constexpr float kSpaceShare = 0.1f;
constexpr float kNumberSpaceShare = 0.3f;
// Streams longer than this keep their x order: no line of text is that long,
// and the bracket pairing and the placement of unanchored items grow with the
// square of the line.
constexpr std::size_t kMaxOrderedLineChars = 4096;

bool number_like(char32_t c) {
  if (c == kGlyphJoin) return false;
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_COMMON_NUMBER_SEPARATOR: case U_EUROPEAN_NUMBER: case U_EUROPEAN_NUMBER_SEPARATOR:
    case U_EUROPEAN_NUMBER_TERMINATOR: case U_ARABIC_NUMBER:
      return true;
    default:
      return false;
  }
}

bool anchors_item(char32_t c) {
  const auto cat = u_charType(static_cast<UChar32>(c));
  const bool alnum = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) || cat == U_DECIMAL_DIGIT_NUMBER ||
                     cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
  return alnum && !chars::is_combining(c);
}

bool only_combining(const std::string& text) {
  const auto u = chars::to_u32(text);
  return !u.empty() && std::all_of(u.begin(), u.end(), [](char32_t c) { return chars::is_combining(c); });
}

void insert_at(std::vector<std::size_t>& list, std::size_t at, const std::vector<std::size_t>& members, bool reversed) {
  std::vector<std::size_t> m = members;
  if (reversed) std::reverse(m.begin(), m.end());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())), m.begin(), m.end());
}

std::size_t position_of(const std::vector<std::size_t>& list, std::size_t item) {
  return static_cast<std::size_t>(std::find(list.begin(), list.end(), item) - list.begin());
}

}  // namespace

std::vector<LineElement> line_elements(const std::vector<const common::TextItem*>& items, bool keep_texts, bool rtl) {
  std::vector<LineElement> out;
  out.reserve(items.size());
  for (const common::TextItem* it : items) out.push_back({it, keep_texts ? it->text : reorder_text(it->text, rtl)});
  return out;
}

std::vector<std::size_t> sort_groups_by_middle_entry(const std::vector<std::vector<std::size_t>>& anchors) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < anchors.size(); ++i)
    if (!anchors[i].empty()) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return anchors[a][anchors[a].size() / 2] < anchors[b][anchors[b].size() / 2];
  });
  return order;
}

std::vector<std::pair<std::size_t, std::string>> reorder_line_items(const std::vector<LineElement>& elements,
                                                                    bool rtl) {
  const std::size_t n = elements.size();
  std::vector<TaggedChar> stream;
  std::vector<std::size_t> counts(n, 0);
  std::optional<float> right;
  std::optional<char32_t> last;
  for (std::size_t i = 0; i < n; ++i) {
    const common::TextItem& it = *elements[i].item;
    const auto text = chars::to_u32(elements[i].text);
    counts[i] = text.size();
    if (i > 0 && right) {
      const float size = std::max(it.font_size, 1.0f);
      const bool numbers = last && number_like(*last) && !text.empty() && number_like(text.front());
      const float threshold = size * (numbers ? kNumberSpaceShare : kSpaceShare);
      if (it.x - *right > threshold) stream.push_back({std::nullopt, U' '});
    }
    for (char32_t c : text) stream.push_back({i, c});
    if (!text.empty()) last = text.back();
    const float w = std::isnan(it.width) ? 0.0f : std::max(it.width, 0.0f);
    right = right ? std::max(*right, it.x + w) : it.x + w;
  }
  if (stream.size() > kMaxOrderedLineChars) {
    std::vector<std::pair<std::size_t, std::string>> out;
    for (std::size_t k = 0; k < n; ++k)
      if (!elements[k].text.empty()) out.emplace_back(k, elements[k].text);
    for (std::size_t k = 0; k < n; ++k)
      if (elements[k].text.empty()) out.emplace_back(k, std::string());
    return out;
  }
  const auto logical = visual_to_logical(stream, rtl);
  std::vector<std::vector<std::size_t>> anchors(n);
  std::vector<std::optional<std::size_t>> first_at(n);  // where each item's first character landed
  for (std::size_t p = 0; p < logical.size(); ++p) {
    if (!logical[p].item || *logical[p].item >= n) continue;
    const std::size_t k = *logical[p].item;
    if (!first_at[k]) first_at[k] = p;
    if (anchors_item(logical[p].ch)) anchors[k].push_back(p);
  }
  std::vector<std::size_t> reading = sort_groups_by_middle_entry(anchors);
  // A group that goes between its neighbours P and N, with other items
  // between them in the reading list (an item of a run of several items,
  // such as the first glyph of a number), goes among those by where its own
  // characters landed: right after N, ahead of the rest of N's run, would
  // hand the run's slices of the stream to the wrong items.
  auto key = [&](std::size_t k) -> std::optional<std::size_t> {
    if (!anchors[k].empty()) return anchors[k][anchors[k].size() / 2];
    return first_at[k];
  };
  auto place_between = [&](std::size_t from, std::size_t to, const std::vector<std::size_t>& group) {
    std::optional<std::size_t> start;
    for (std::size_t m : group)
      if (first_at[m] && (!start || *first_at[m] < *start)) start = first_at[m];
    std::size_t q = from;
    while (start && q < to && key(reading[q]) && *key(reading[q]) < *start) ++q;
    return q;
  };

  // Items without letters or digits go between their neighbours.
  std::size_t i = 0;
  while (i < n) {
    if (elements[i].text.empty() || !anchors[i].empty()) {
      ++i;
      continue;
    }
    std::vector<std::size_t> group;
    std::size_t next = i;
    while (next < n && anchors[next].empty()) {
      if (!elements[next].text.empty()) group.push_back(next);
      ++next;
    }
    const std::optional<std::size_t> prev = [&]() -> std::optional<std::size_t> {
      for (std::size_t k = i; k-- > 0;)
        if (!anchors[k].empty()) return k;
      return std::nullopt;
    }();
    const std::optional<std::size_t> after = next < n ? std::optional<std::size_t>(next) : std::nullopt;
    if (prev) {
      // Marks over the previous item follow it.
      const common::TextItem& p = *elements[*prev].item;
      const float lo = std::min(p.x, p.x + p.width), hi = std::max(p.x, p.x + p.width);
      std::size_t marks = 0;
      while (marks < group.size() && only_combining(elements[group[marks]].item->text) &&
             elements[group[marks]].item->x >= lo && elements[group[marks]].item->x < hi)
        ++marks;
      if (marks > 0) {
        insert_at(reading, position_of(reading, *prev) + 1, {group.begin(), group.begin() + static_cast<std::ptrdiff_t>(marks)},
                  false);
        group.erase(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(marks));
      }
    }
    if (!group.empty()) {
      if (!prev && !after) {
        insert_at(reading, 0, group, rtl);
      } else if (!prev) {
        if (!reading.empty() && reading.front() == *after) insert_at(reading, 0, group, false);
        else insert_at(reading, reading.size(), group, true);
      } else if (!after) {
        if (!reading.empty() && reading.back() == *prev) insert_at(reading, reading.size(), group, false);
        else insert_at(reading, 0, group, true);
      } else {
        const std::size_t pp = position_of(reading, *prev), pn = position_of(reading, *after);
        if (pp < pn) insert_at(reading, place_between(pp + 1, pn, group), group, false);
        else insert_at(reading, place_between(pn + 1, pp, group), group, true);
      }
    }
    i = next;
  }

  // Each item takes the next slice of the logical stream, spaces skipped.
  std::vector<char32_t> tagged;
  for (const auto& e : logical)
    if (e.item) tagged.push_back(e.ch);
  std::vector<std::pair<std::size_t, std::string>> out;
  std::size_t cursor = 0;
  for (std::size_t k : reading) {
    const std::size_t take = std::min(counts[k], tagged.size() - std::min(cursor, tagged.size()));
    out.emplace_back(k, chars::to_utf8(std::u32string_view(tagged.data() + cursor, take)));
    cursor += take;
  }
  for (std::size_t k = 0; k < n; ++k)
    if (elements[k].text.empty()) out.emplace_back(k, std::string());
  return out;
}

}  // namespace folioscan::extractor::bidi

/*
 * Tells whether entries hold mostly right-to-left letters, and sorts entries into reading order.
 * The sort cuts them into lines by line key, orders each line by x, and lets the bidi routines
 * decide the reading order of its runs. Runs name entries by position in the line, which is how
 * they are mapped back; each entry comes out exactly once.
 */
#include "folioscan/tables/rtl_cells.h"

#include <unicode/uchar.h>

#include <cmath>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/bidi_paragraph.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/fonts/text_classes.h"

namespace folioscan::tables {
namespace {

bool is_letter(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // U+00AA is the first alphabetic character past ASCII, so the lookup is skipped below it.
  return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// Some marks, such as Arabic vowel signs, are also alphabetic; without this test vowelled text
// would count for more than the same text without them.
bool is_combining_mark(char32_t c) {
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ME_MASK)) != 0;
}

}  // namespace

bool items_text_mostly_rtl(const std::vector<IndexedItem>& entries) {
  std::size_t rtl = 0, other = 0;
  for (const auto& [i, it] : entries)
    for (char32_t c : extractor::chars::to_u32(it->text)) {
      if (!is_letter(c) || is_combining_mark(c)) continue;
      if (fonts::text_utils::is_rtl_char(c))
        ++rtl;
      else if (!fonts::text_utils::is_cjk_char(c))
        ++other;
    }
  // A tie is not enough, and text without letters, such as plain numbers, gives false. CJK letters
  // count on neither side.
  return rtl >= 1 && rtl > other;
}

}  // namespace folioscan::tables

namespace folioscan::tables {

void sort_indexed_items_visual_order(std::vector<tables::IndexedItem>& entries) {
  constexpr float kLineStep = 2.0f;
  common::stable_sort(entries, [](const auto& a, const auto& b) {
    return common::total_less(extractor::line_key(*b.second), extractor::line_key(*a.second));
  });
  std::vector<tables::IndexedItem> out;
  out.reserve(entries.size());
  for (std::size_t start = 0; start < entries.size();) {
    std::size_t end = start + 1;
    // Keys are measured from the line's first entry, so entries that drift
    // down by small steps do not chain into one line.
    const float first_key = extractor::line_key(*entries[start].second);
    // Keys 100 and 98.5 form one line; 97 is 3 below the first and starts the next.
    while (end < entries.size() &&
           !(std::fabs(extractor::line_key(*entries[end].second) - first_key) > kLineStep))
      ++end;
    std::vector<tables::IndexedItem> line(entries.begin() + static_cast<std::ptrdiff_t>(start),
                                          entries.begin() + static_cast<std::ptrdiff_t>(end));
    common::stable_sort(line, [](const auto& a, const auto& b) { return common::total_less(a.second->x, b.second->x); });
    // Parallel to `line`, so a run's position indexes both.
    std::vector<const common::TextItem*> refs;
    for (const auto& e : line) refs.push_back(e.second);
    // The runs come back in reading order, each naming its item; an item
    // split into several runs is placed where its first run is.
    std::vector<bool> placed(line.size(), false);
    const auto elements = extractor::bidi::line_elements(refs, false, true);
    // Runs naming positions 2, 0, 2, 1 place the entries as 2, 0, 1.
    for (const auto& [pos, text] : extractor::bidi::reorder_line_items(elements, true))
      if (pos < line.size() && !placed[pos]) {
        placed[pos] = true;
        out.push_back(line[pos]);
      }
    // Entries that no run named follow in x order, so none is lost when the result replaces the
    // input.
    for (std::size_t k = 0; k < line.size(); ++k)
      if (!placed[k]) out.push_back(line[k]);
    start = end;
  }
  entries = std::move(out);
}

}  // namespace folioscan::tables

// Reading order of one line's items.
#include "folioscan/layout/line_order.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/bidi_paragraph.h"
#include "folioscan/extractor/char_classes.h"

namespace folioscan::layout {
namespace {

using common::TextItem;

// The position along the line's writing direction: x for upright text, y for
// text turned a quarter left, and the mirrored coordinate for the other two.
float along_line(const TextItem& it) {
  const float r = common::reduce_degrees(it.rotation);
  if (r > 45.0f && r < 135.0f) return it.y;
  if (r >= 135.0f && r <= 225.0f) return -it.x;
  if (r > 225.0f && r < 315.0f) return -it.y;
  return it.x;
}

LetterCounts count_letters(const std::vector<TextItem>& items) {
  LetterCounts n;
  for (const auto& it : items) add_letter_counts(it.text, n);
  return n;
}

}  // namespace

void add_letter_counts(std::string_view text, LetterCounts& counts) {
  // Most text is ASCII: its letters are counted without decoding.
  bool ascii = true;
  std::size_t letters = 0;
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80) {
      ascii = false;
      break;
    }
    letters += (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
  }
  if (ascii) {
    counts.other += letters;
    return;
  }
  for (char32_t c : extractor::chars::to_u32(text)) {
    if (!extractor::chars::is_plain_letter(c)) continue;
    if (extractor::chars::is_rtl(c)) ++counts.rtl;
    else if (!extractor::chars::is_cjk(c)) ++counts.other;
  }
}

void order_line_items(std::vector<TextItem>& items, bool rtl_page) {
  if (items.size() < 2) return;
  const LetterCounts n = count_letters(items);
  if (n.rtl == 0) {
    common::stable_sort(items, [](const TextItem& a, const TextItem& b) {
      return common::total_less(along_line(a), along_line(b));
    });
    return;
  }
  common::stable_sort(items, [](const TextItem& a, const TextItem& b) { return common::total_less(a.x, b.x); });
  // A line with as many right-to-left letters as others reads right to left
  // on a right-to-left page.
  const bool rtl_line = n.rtl > n.other || (rtl_page && n.rtl == n.other);
  std::vector<const TextItem*> visual;
  visual.reserve(items.size());
  for (const auto& it : items) visual.push_back(&it);
  // Only the order is taken: extraction has already put each item's own text
  // into logical order.
  auto runs = extractor::bidi::reorder_line_items(extractor::bidi::line_elements(visual, false, rtl_line), rtl_line);
  std::vector<TextItem> ordered;
  ordered.reserve(items.size());
  std::vector<bool> taken(items.size(), false);
  for (const auto& run : runs) {
    if (run.first >= items.size() || taken[run.first]) continue;
    taken[run.first] = true;
    ordered.push_back(std::move(items[run.first]));
  }
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!taken[i]) ordered.push_back(std::move(items[i]));
  items = std::move(ordered);
}

}  // namespace folioscan::layout

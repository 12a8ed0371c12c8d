// Reading order of one line's items.
#include "folioscan/layout/line_order.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/bidi_paragraph.h"
#include "folioscan/extractor/char_classes.h"

namespace folioscan::layout {
namespace {

using common::TextItem;

enum class LineTurn { Upright, QuarterLeft, UpsideDown, QuarterRight };

LineTurn turn_of(float rotation) {
  const float r = common::reduce_degrees(rotation);
  if (std::isnan(r) || (r >= 135.0f && r <= 225.0f)) return LineTurn::UpsideDown;
  if (r > 45.0f && r < 135.0f) return LineTurn::QuarterLeft;
  if (r > 225.0f && r < 315.0f) return LineTurn::QuarterRight;
  return LineTurn::Upright;
}

// A line is turned when all its text items are turned alike (links and the
// other kinds follow the text); none when they are turned apart.
std::optional<LineTurn> line_turn(const std::vector<TextItem>& items) {
  std::optional<LineTurn> turn;
  for (const auto& it : items) {
    if (it.kind != common::TextItemKind::Text) continue;
    const LineTurn t = turn_of(it.rotation);
    if (turn && *turn != t) return std::nullopt;
    turn = t;
  }
  return turn.value_or(LineTurn::Upright);
}

// The position along the line's writing direction: x for upright text, y for
// text turned a quarter left, the right edge mirrored for a line upside down
// (its first letter stands at the right), and -y for a quarter right. Items
// of a line turned apart (a chart's axis label among its numbers) each go by
// their own turn, the mirrored left edge for those upside down.
float along_line(const TextItem& it, std::optional<LineTurn> turn) {
  if (!turn && std::isnan(it.rotation)) return it.x;
  switch (turn.value_or(turn_of(it.rotation))) {
    case LineTurn::QuarterLeft: return it.y;
    case LineTurn::UpsideDown: return turn ? -(it.x + it.width) : -it.x;
    case LineTurn::QuarterRight: return -it.y;
    case LineTurn::Upright: break;
  }
  return it.x;
}

// The letters at the line's two ends: the first letter of the leftmost item
// that holds one and the last letter of the rightmost such item.
bool line_ends_read_left_to_right(const std::vector<TextItem>& items) {
  const TextItem* left = nullptr;
  const TextItem* right = nullptr;
  std::optional<char32_t> first, last;
  for (const auto& it : items) {
    std::optional<char32_t> head, tail;
    for (char32_t c : extractor::chars::to_u32(it.text)) {
      if (!extractor::chars::is_plain_letter(c)) continue;
      if (!head) head = c;
      tail = c;
    }
    if (!head) continue;
    if (!left || common::total_less(it.x, left->x)) left = &it, first = head;
    if (!right || !common::total_less(it.x + it.width, right->x + right->width)) right = &it, last = tail;
  }
  return first && last && !extractor::chars::is_rtl(*first) && !extractor::chars::is_rtl(*last);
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

void order_line_items(std::vector<TextItem>& items, bool use_line_end_rule) {
  if (items.size() < 2) return;
  const LetterCounts n = count_letters(items);
  if (n.rtl == 0) {
    const std::optional<LineTurn> turn = line_turn(items);
    common::stable_sort(items, [turn](const TextItem& a, const TextItem& b) {
      return common::total_less(along_line(a, turn), along_line(b, turn));
    });
    return;
  }
  common::stable_sort(items, [](const TextItem& a, const TextItem& b) { return common::total_less(a.x, b.x); });
  // Fewer right-to-left letters than others: on a right-to-left page the
  // line still reads right to left unless it begins and ends left to right.
  const bool rtl_line = n.rtl > n.other || (use_line_end_rule && !line_ends_read_left_to_right(items));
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

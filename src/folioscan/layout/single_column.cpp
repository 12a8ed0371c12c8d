// Single-column grouping: an item joins the most recent line when its line key
// is close enough and it does not start a new line at the left edge or across
// a wide gap that reads as the start of another line.
#include "folioscan/layout/single_column.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/layout_log.h"
#include "folioscan/layout/line_order.h"

namespace folioscan::layout {
namespace {

// Consecutive y values this far apart count as a jump of the content order.
constexpr float kOrderJump = 50.0f;
constexpr std::size_t kMinItemsForOrderCheck = 5;
constexpr std::size_t kMinOrderJumps = 3;
constexpr double kMaxUpwardShare = 0.4;
// Line-key distance at which an item always starts a new line, and above
// which it starts one at the line's left edge or behind the line's last item.
constexpr float kNewLineKeyGap = 3.0f;
constexpr float kLooseKeyGap = 0.5f;
constexpr float kLeftEdgeSlack = 5.0f;
constexpr float kBackStep = 10.0f;
// A line this many font sizes below is the next row of the text.
constexpr float kRowPitchSizes = 0.8f;
// Gaps up to the larger of these always join.
constexpr float kMinGapLimit = 30.0f;
constexpr float kGapLimitSizes = 3.0f;
// What a wide gap needs on each side to read as a line break.
constexpr std::size_t kItemMinWords = 3, kItemMinLetters = 10;
constexpr std::size_t kLineMinWords = 2, kLineMinLetters = 8;
// A formula's index or limit or a chemical charge set off its baseline by
// moves, not by rise (an integral's bounds) is a line of a few characters
// within this many ems of the line it belongs to: the text after it goes on
// that line.
constexpr std::size_t kMaxScriptChars = 3;
constexpr float kScriptReachEms = 0.6f;

void sort_if_bottom_up(std::vector<common::TextItem>& items) {
  if (items.size() < kMinItemsForOrderCheck) return;
  std::size_t up = 0, down = 0;
  for (std::size_t i = 1; i < items.size(); ++i) {
    const float d = items[i].y - items[i - 1].y;
    up += d > kOrderJump;
    down += d < -kOrderJump;
  }
  if (up + down < kMinOrderJumps) return;
  if (static_cast<double>(up) / static_cast<double>(up + down) <= kMaxUpwardShare) return;
  extractor::sort_items_by_line(items);
}

struct TextMeasure {
  std::size_t words = 0;
  std::size_t letters = 0;
};

TextMeasure measure(std::string_view text) {
  TextMeasure m;
  bool in_word = false;
  for (char32_t c : extractor::chars::to_u32(text)) {
    const bool ws = extractor::chars::is_white_space(c);
    if (!ws && !in_word) ++m.words;
    in_word = !ws;
    m.letters += extractor::chars::is_letter(c);
  }
  return m;
}

// What the wide-gap test reads of a line, kept up as items join so that a
// line of many items is not re-read for every one of them.
struct LineText {
  TextMeasure counts;
  bool any_text = false;
  bool all_bold = true;

  void add(const common::TextItem& it);
};

void LineText::add(const common::TextItem& it) {
  const std::string_view t = extractor::chars::trim(it.text);
  const TextMeasure m = measure(t);
  counts.words += m.words;
  counts.letters += m.letters;
  any_text = any_text || !t.empty();
  all_bold = all_bold && it.bold;
}

bool wide_gap_breaks_line(const LineText& line, const common::TextItem& item) {
  const std::string_view t = extractor::chars::trim(item.text);
  const std::u32string cs = extractor::chars::to_u32(t);
  if (cs.empty() || !extractor::chars::is_letter(cs.front())) return false;
  const TextMeasure im = measure(t);
  if (im.words < kItemMinWords || im.letters < kItemMinLetters) return false;
  if (!line.any_text || line.counts.words < kLineMinWords || line.counts.letters < kLineMinLetters) return false;
  if (extractor::chars::is_lowercase(cs.front())) return true;
  return line.all_bold && !item.bold;
}

bool starts_new_line(const TextLine& line, const LineText& text, const common::TextItem& item, float key) {
  if (item.page != line.page) return true;
  const float d = std::fabs(line.y - key);
  if (!(d < kNewLineKeyGap)) return true;
  if (d > kLooseKeyGap) {
    if (std::fabs(item.x - line.items.front().x) < kLeftEdgeSlack) return true;
    if (item.x < line.items.back().x - kBackStep) return true;
  }
  const common::TextItem& last = line.items.back();
  const float gap = item.x - (last.x + last.width);
  const float limit = std::max(kMinGapLimit, kGapLimitSizes * std::max(last.font_size, item.font_size));
  if (!(gap > limit)) return false;
  return wide_gap_breaks_line(text, item);
}

// At most a few characters, counted no further than needed.
bool holds_few_chars(const TextLine& line) {
  std::size_t n = 0;
  for (const auto& it : line.items) {
    if (it.text.size() > 4 * kMaxScriptChars) return false;
    for (char32_t c : extractor::chars::to_u32(it.text)) n += !extractor::chars::is_white_space(c);
    if (n > kMaxScriptChars) return false;
  }
  return true;
}

// The last line is an index or limit between two parts of the line before
// it, and the item is the next part.
bool resumes_line_before(const std::vector<TextLine>& lines, const LineText& before, const common::TextItem& item,
                         float key) {
  if (lines.size() < 2) return false;
  const TextLine& script = lines.back();
  const TextLine& line = lines[lines.size() - 2];
  if (line.page != item.page || !holds_few_chars(script)) return false;
  const float em = line.items.back().font_size;
  if (!(std::fabs(script.y - line.y) < kScriptReachEms * em)) return false;
  if (!(std::fabs(line.y - key) <= kLooseKeyGap)) return false;
  // The script stands in the white between the two parts.
  const float end = line.items.back().x + line.items.back().width;
  for (const auto& it : script.items)
    if (!(it.x >= end - kLooseKeyGap) || !(it.x + it.width <= item.x + kLooseKeyGap)) return false;
  return !starts_new_line(line, before, item, key);
}

// The item goes on the line before the last one, on its baseline and right
// after its last item: a typesetter wrote the next line's first words
// before the rest of this one (XeTeX's justified lines do). The last line
// is that next line: a line pitch below, from the row's left edge on and
// running on under the item. A script, a cell of the row below or a line
// set in between keeps the content order.
bool resumes_row_above(const std::vector<TextLine>& lines, const std::vector<LineText>& texts,
                       const common::TextItem& item, float key) {
  if (lines.size() < 2) return false;
  const TextLine& row = lines[lines.size() - 2];
  const TextLine& below = lines.back();
  if (row.page != item.page || below.page != item.page) return false;
  const common::TextItem& last = row.items.back();
  if (!(std::fabs(row.y - key) <= kLooseKeyGap) || !(row.y - below.y >= kRowPitchSizes * last.font_size)) return false;
  if (!(item.x >= last.x + last.width - kLooseKeyGap)) return false;
  if (!(below.items.front().x <= row.items.front().x + kLeftEdgeSlack)) return false;
  const common::TextItem& under = below.items.back();
  if (!(under.x + under.width > item.x)) return false;
  return !starts_new_line(row, texts[texts.size() - 2], item, key);
}

}  // namespace

std::vector<TextLine> group_single_column(std::vector<common::TextItem> items, float word_gap_ratio, bool rtl_page) {
  std::vector<TextLine> lines;
  if (items.empty()) return lines;
  sort_if_bottom_up(items);
  std::vector<LineText> texts;  // what the wide-gap test reads of each line
  for (auto& item : items) {
    const float key = extractor::line_key(item);
    // The line goes on after the index or limit, which joins it as a
    // script: raised or lowered from the line's baseline by its offset.
    bool new_line = lines.empty() || starts_new_line(lines.back(), texts.back(), item, key);
    if (new_line && texts.size() >= 2 && resumes_line_before(lines, texts[texts.size() - 2], item, key)) {
      TextLine script = std::move(lines.back());
      lines.pop_back();
      texts.pop_back();
      for (auto& it : script.items) {
        it.rise += extractor::line_key(it) - lines.back().y;
        texts.back().add(it);
        lines.back().items.push_back(std::move(it));
      }
      new_line = starts_new_line(lines.back(), texts.back(), item, key);
    }
    if (new_line && resumes_row_above(lines, texts, item, key)) {
      texts[texts.size() - 2].add(item);
      lines[lines.size() - 2].items.push_back(std::move(item));
    } else if (new_line) {
      TextLine l;
      l.y = key;
      l.page = item.page;
      l.word_gap_ratio = word_gap_ratio;
      texts.emplace_back().add(item);
      l.items.push_back(std::move(item));
      lines.push_back(std::move(l));
    } else {
      texts.back().add(item);
      lines.back().items.push_back(std::move(item));
    }
  }
  for (auto& l : lines) layout::order_line_items(l.items, rtl_page);
  layout::log::layout().debug("group_single_column: {} lines", lines.size());
  return lines;
}

}  // namespace folioscan::layout

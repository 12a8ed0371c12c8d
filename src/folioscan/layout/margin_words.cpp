// Margin lines cut into words and rebuilt.
#include "folioscan/layout/margin_words.h"

#include <cmath>
#include <optional>
#include <string>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/item_text_utils.h"

namespace folioscan::extractor::layout {
namespace {

constexpr float kTopMargin = 720.0f;
constexpr float kBottomMargin = 100.0f;
constexpr std::size_t kMaxNumberDigits = 4;
// A line with more words than this is prose, never a header or footer.
constexpr std::size_t kMaxCutWords = 16;

struct Word {
  std::size_t start = 0, length = 0;  // in characters of the item's text
  std::u32string text;
};

bool is_short_number(const std::u32string& w) {
  if (w.empty() || w.size() > kMaxNumberDigits) return false;
  for (char32_t c : w)
    if (c < U'0' || c > U'9') return false;
  return true;
}

std::vector<Word> words_of(const std::u32string& text) {
  std::vector<Word> out;
  for (std::size_t i = 0; i < text.size();) {
    if (chars::is_white_space(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && !chars::is_white_space(text[j])) ++j;
    out.push_back({i, j - i, text.substr(i, j - i)});
    i = j;
  }
  return out;
}

bool in_margin_band(float y) { return !(y >= kBottomMargin && y <= kTopMargin); }

}  // namespace

MarginWords cut_margin_lines(std::vector<TextItem> items) {
  MarginWords out;
  out.item_count = items.size();
  out.pieces.reserve(items.size());
  out.origin.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    TextItem& it = items[i];
    std::vector<Word> words;
    std::u32string text;
    if ((it.kind == TextItemKind::Text || it.kind == TextItemKind::FormField) && in_margin_band(it.y)) {
      text = chars::to_u32(it.text);
      words = words_of(text);
    }
    bool has_number = false;
    for (const auto& w : words) has_number = has_number || is_short_number(w.text);
    if (words.size() < 2 || words.size() > kMaxCutWords || !has_number) {
      out.pieces.push_back(std::move(it));
      out.origin.push_back(i);
      continue;
    }
    const float width = text_utils::effective_item_width(it);
    const float per_char = width / static_cast<float>(text.size());
    for (const auto& w : words) {
      TextItem piece = it;
      piece.text = chars::to_utf8(w.text);
      piece.x = it.x + per_char * static_cast<float>(w.start);
      piece.width = per_char * static_cast<float>(w.length);
      out.pieces.push_back(std::move(piece));
      out.origin.push_back(i);
    }
    out.cut_lines.push_back(std::move(it));
    out.cut_index.push_back(i);
  }
  return out;
}

std::optional<TextItem> rebuild_cut_line(const TextItem& line, const std::vector<TextItem>& pieces, std::size_t first,
                                         std::size_t last, const std::vector<bool>& flags) {
  std::optional<std::size_t> lo, hi;
  std::string text;
  bool any_flagged = false;
  for (std::size_t k = first; k < last; ++k) {
    if (flags[k]) {
      any_flagged = true;
      continue;
    }
    if (!lo) lo = k;
    hi = k;
    if (!text.empty()) text += ' ';
    text += pieces[k].text;
  }
  if (!lo) return std::nullopt;
  if (!any_flagged) return line;
  TextItem out = line;
  out.text = std::move(text);
  out.x = pieces[*lo].x;
  out.width = pieces[*hi].x + pieces[*hi].width - pieces[*lo].x;
  return out;
}

}  // namespace folioscan::extractor::layout

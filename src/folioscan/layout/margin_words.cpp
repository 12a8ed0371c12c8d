// Margin lines cut into words and rebuilt.
#include "folioscan/layout/margin_words.h"

#include <cmath>
#include <optional>
#include <string>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/layout_routines.h"

namespace folioscan::layout {
namespace {

// Cuts number-bearing margin lines into word pieces, so that flags set between the two calls can
// strike single words, then rebuilds each line from what is left. Cutting empties the line's own
// entry but keeps its place, and appends the pieces behind the original items; the cuts record
// holds the full line and where its pieces begin. Restoring needs the same vector in the same
// order, with one flag per item, pieces included.
constexpr std::size_t kMaxNumberDigits = 4;
// Lines of at most this many words are cut wherever their number stands.
constexpr std::size_t kShortLineWords = 4;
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
    if (extractor::chars::is_white_space(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && !extractor::chars::is_white_space(text[j])) ++j;
    out.push_back({i, j - i, text.substr(i, j - i)});
    i = j;
  }
  return out;
}

bool worth_cutting(const std::vector<Word>& words) {
  if (words.size() < 2 || words.size() > kMaxCutWords) return false;
  // A number at either end is enough up to 16 words; a number in the middle counts only in lines
  // of at most 4 words, such as "Page 3 of".
  if (is_short_number(words.front().text) || is_short_number(words.back().text)) return true;
  if (words.size() > kShortLineWords) return false;
  for (const auto& w : words)
    if (is_short_number(w.text)) return true;
  return false;
}

bool in_margin_band(float y) { return !(y >= kBottomMargin && y <= kTopMargin); }

}  // namespace

MarginCuts cut_margin_lines(std::vector<common::TextItem>& items) {
  MarginCuts cuts;
  cuts.item_count = items.size();
  // The bound is the original count, because the vector grows inside the loop and the pieces must
  // not be cut again.
  for (std::size_t i = 0; i < cuts.item_count; ++i) {
    if (items[i].kind != common::TextItemKind::Text && items[i].kind != common::TextItemKind::FormField) continue;
    if (!in_margin_band(items[i].y)) continue;
    const std::u32string text = extractor::chars::to_u32(items[i].text);
    const std::vector<Word> words = words_of(text);
    if (!worth_cutting(words)) continue;
    // Moved out before any piece is appended, since growing the vector can invalidate references
    // into it.
    common::TextItem line = std::move(items[i]);
    items[i].text.clear();
    // Width is shared evenly over the characters, spaces included: 10 characters over 50 units
    // give 5 each, so a word starting at character 7 lies 35 right of the line's x.
    const float per_char = extractor::effective_item_width(line) / static_cast<float>(text.size());
    cuts.index.push_back(i);
    cuts.first_word.push_back(items.size());
    for (const auto& w : words) {
      common::TextItem piece = line;
      piece.text = extractor::chars::to_utf8(w.text);
      piece.x = line.x + per_char * static_cast<float>(w.start);
      piece.width = per_char * static_cast<float>(w.length);
      items.push_back(std::move(piece));
    }
    cuts.lines.push_back(std::move(line));
  }
  return cuts;
}

void restore_margin_lines(std::vector<common::TextItem>& items, MarginCuts& cuts, std::vector<bool>& flags,
                          std::set<std::uint32_t>& trimmed_pages) {
  for (std::size_t k = 0; k < cuts.lines.size(); ++k) {
    const std::size_t first = cuts.first_word[k];
    // A line's pieces end where the next cut line's begin; the last line's run to the end of the
    // vector.
    const std::size_t last = k + 1 < cuts.lines.size() ? cuts.first_word[k + 1] : items.size();
    common::TextItem& line = cuts.lines[k];
    std::optional<std::size_t> lo, hi;
    std::string text;
    bool any_flagged = false;
    for (std::size_t w = first; w < last; ++w) {
      if (flags[w]) {
        any_flagged = true;
        continue;
      }
      if (!lo) lo = w;
      hi = w;
      if (!text.empty()) text += ' ';
      text += items[w].text;
    }
    const std::size_t i = cuts.index[k];
    // With every word flagged, the flag passes to the line itself, which goes back with its full
    // text.
    if (!lo) {
      flags[i] = true;
    } else if (any_flagged) {
      trimmed_pages.insert(line.page);
      line.text = std::move(text);
      line.x = items[*lo].x;
      // The width spans from the first to the last kept word, so a word dropped between them
      // leaves its room in the line.
      line.width = items[*hi].x + items[*hi].width - items[*lo].x;
    }
    items[i] = std::move(line);
  }
  // The pieces can go only now, as the loop above reads their text and positions.
  items.resize(cuts.item_count);
  flags.resize(cuts.item_count);
}

}  // namespace folioscan::layout

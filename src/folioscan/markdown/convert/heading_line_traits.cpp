#include "folioscan/markdown/convert/heading_line_traits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/convert/heading_decision.h"
#include "folioscan/markdown/convert/line_facts.h"

namespace folioscan::markdown::convert {
namespace {

// A word ending a sentence inside a run-in head has this many letters, and
// the prose after it this many words.
constexpr std::size_t kMinSentenceEndLetters = 3;
constexpr std::size_t kMinRunInWords = 3;
constexpr std::size_t kMinTitleLetters = 2;
// The last characters read to find the letter before a closing mark.
constexpr std::size_t kTailBytes = 5;
// Runs this many font sizes apart stand in cells of a row; a row has at
// least this many such gaps.
constexpr float kCellGapRatio = 3.0f;
constexpr std::size_t kMinCellGaps = 2;
constexpr float kSameRowSlack = 1.0f;
constexpr float kEvenGapSlack = 2.0f;
// A stop is sought behind a few note markers within this many last bytes.
constexpr std::size_t kStopTailBytes = 24;

// The text ends in `mark` after a letter.
bool letter_then(std::string_view t, char mark) {
  if (t.size() < 2 || t.back() != mark) return false;
  const auto cs = fonts::text::decode_utf8(t.substr(t.size() > kTailBytes ? t.size() - kTailBytes : 0));
  return cs.size() >= 2 && fonts::text::is_letter(cs[cs.size() - 2]);
}

// A superscript figure or a dagger after a word: a note's marker.
bool is_note_mark(char32_t c) {
  return is_superscript_figure(c) || c == U'\u2020' || c == U'\u2021' || c == U'*';
}

}  // namespace

bool all_italic(const TextLine& line) {
  return !line.items.empty() &&
         std::all_of(line.items.begin(), line.items.end(), [](const common::TextItem& it) { return it.italic; });
}

bool turned(const TextLine& line) {
  return std::any_of(line.items.begin(), line.items.end(), [](const common::TextItem& it) { return it.rotation != 0; });
}

std::string_view upright_font_of(const TextLine& line) {
  if (line.items.empty() || line.items.front().italic) return {};
  const std::string_view font = font_without_subset(line.items.front().font);
  for (const auto& it : line.items)
    if (it.italic || font_without_subset(it.font) != font) return {};
  return font;
}

bool spread_in_cells(const TextLine& line) {
  std::size_t wide = 0;
  float least = std::numeric_limits<float>::infinity(), most = -least;
  for (std::size_t i = 1; i < line.items.size(); ++i) {
    const auto& a = line.items[i - 1];
    const auto& b = line.items[i];
    // A wrapped heading merged from two lines goes back left, below.
    if (!(std::fabs(a.y - b.y) < kSameRowSlack)) continue;
    const float gap = b.x - (a.x + a.width);
    least = std::fmin(least, gap);
    most = std::fmax(most, gap);
    wide += gap > kCellGapRatio * std::fmax(a.font_size, b.font_size);
  }
  // A justified line spreads its words evenly; cells stand where their
  // columns are.
  return wide >= kMinCellGaps && most - least > kEvenGapSlack;
}

bool short_title_word(std::string_view t) {
  std::size_t letters = 0;
  for (std::size_t i = 0; i < t.size();) {
    const auto [c, len] = char_at(t, i);
    if (!fonts::text::is_letter(c)) return false;
    ++letters;
    i += len;
  }
  return letters >= kMinTitleLetters && has_uppercase_start(t);
}

bool reads_as_title(std::string_view t) {
  std::size_t lettered = 0, capitals = 0;
  for (const auto word : split_words(t)) {
    for (std::size_t i = 0; i < word.size();) {
      const auto [c, len] = char_at(word, i);
      i += len;
      if (!fonts::text::is_letter(c)) continue;
      ++lettered;
      capitals += fonts::text::is_uppercase(c);
      break;
    }
  }
  return lettered > 0 && 2 * capitals >= lettered;
}

bool runs_into_sentence(std::string_view t) {
  const auto words = split_words(t);
  for (std::size_t k = 1; k + 1 < words.size(); ++k) {
    const std::string_view w = words[k];
    if (w.size() < 2 || w.back() != '.') continue;
    const auto cs = fonts::text::decode_utf8(w.substr(0, w.size() - 1));
    if (cs.size() < kMinSentenceEndLetters || !fonts::text::is_lowercase(cs.back())) continue;
    if (!std::all_of(cs.begin(), cs.end(), fonts::text::is_letter)) continue;
    const std::size_t rest = words.size() - k - 1;
    const auto lower = static_cast<std::size_t>(
        std::count_if(words.begin() + static_cast<std::ptrdiff_t>(k) + 1, words.end(), has_lowercase_start));
    if (rest >= kMinRunInWords && 2 * lower > rest) return true;
  }
  return false;
}

bool ends_with_stop(std::string_view t) {
  if (word_count(t) < 2) return false;
  // Note markers set after the stop ("approximately.⁷") are passed over.
  std::vector<char32_t> cs =
      fonts::text::decode_utf8(t.substr(t.size() > kStopTailBytes ? t.size() - kStopTailBytes : 0));
  while (!cs.empty() && is_note_mark(cs.back())) cs.pop_back();
  return cs.size() >= 2 && cs.back() == U'.' && fonts::text::is_letter(cs[cs.size() - 2]);
}

bool ends_with_broken_word(std::string_view t) { return letter_then(t, '-'); }

bool opens_with_run_in_term(const TextLine& line) {
  const auto bold = [](const common::TextItem& it) {
    return it.bold || fonts::text_utils::is_tex_bold_extended_name(it.font);
  };
  std::size_t k = 0;
  std::string term;
  while (k < line.items.size() && bold(line.items[k])) term += line.items[k++].text;
  if (k == 0 || k == line.items.size()) return false;
  const std::string_view t = extractor::chars::trim(term);
  const std::string_view rest = extractor::chars::trim(line.items[k].text);
  if (t.empty() || rest.empty()) return false;
  const auto sets_off = [](std::string_view s, bool at_end) {
    for (std::string_view mark : {":", ".", "\u2014", "\u2013"}) {
      if (s.size() < mark.size()) continue;
      if ((at_end ? s.substr(s.size() - mark.size()) : s.substr(0, mark.size())) == mark) return true;
    }
    return false;
  };
  return sets_off(t, true) || sets_off(rest, false);
}

}  // namespace folioscan::markdown::convert

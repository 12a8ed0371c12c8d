// The cell tests of the table renderer: words, capitals, list numbers, titles
// and page references. Lengths are UTF-8 byte lengths.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/text/unicode_space.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/format.h"
#include "folioscan/tables/format_chars.h"
#include "folioscan/tables/shared_routines.h"

namespace folioscan::tables::format {
namespace {

namespace uc = folioscan::fonts::text;  // Unicode letter and case classes

// Title limits are inclusive and count bytes, so a text of two-byte letters reaches the upper one
// at 40 letters.
constexpr std::size_t kTitleMinBytes = 3;
constexpr std::size_t kTitleMaxBytes = 80;
constexpr std::size_t kTitleMaxWords = 6;
constexpr std::size_t kListNumberMaxDigits = 3;
constexpr std::size_t kPageWordMaxBytes = 8;
constexpr std::size_t kPageNumberMaxDigits = 4;

// The scan yields 0 when no character matches, so 0 stands for "no letter".
bool has_letter(std::string_view text) { return first_char_where(text, uc::is_letter) != 0; }

// "A-12", "3-4": capitals, digits and hyphens with at least one digit.
bool is_code_reference(std::string_view word) {
  bool digit = false;
  for (char c : word) {
    if (ascii_digit(static_cast<unsigned char>(c))) {
      digit = true;
    } else if (!((c >= 'A' && c <= 'Z') || c == '-')) {
      return false;
    }
  }
  // Without a digit, "ABC" or a lone "-" would pass.
  return digit;
}

bool is_page_word(std::string_view word) {
  // The digit test holds for empty text, so an empty word has to be turned away first.
  if (word.empty() || word.size() > kPageWordMaxBytes) return false;
  // Digit words are settled here: "12345" is too long, yet it would pass as a code reference if it
  // fell through.
  if (all_ascii_digits(word)) return word.size() <= kPageNumberMaxDigits;
  return is_roman_numeral(word).is_numeral || is_code_reference(word);
}

}  // namespace

std::size_t count_lettered_words(std::string_view text) {
  std::size_t n = 0;
  for (const auto word : base::text::split_white_space(text))
    if (has_letter(word)) ++n;
  return n;
}

bool first_letter_is_uppercase(std::string_view text) {
  return uc::is_uppercase(first_char_where(text, uc::is_letter));
}

// "12) Scope" passes with two digits before ")"; "2024." fails on four digits.
bool starts_with_list_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto [c, len] = base::text::decode_at(text, i);
    if (!base::text::is_white_space(c)) break;
    i += len;
  }
  std::size_t digits = 0;
  while (i + digits < text.size() && ascii_digit(static_cast<unsigned char>(text[i + digits]))) ++digits;
  // The last condition keeps the read below in range, and so a bare "12" is no list number.
  if (digits == 0 || digits > kListNumberMaxDigits || i + digits >= text.size()) return false;
  const char after = text[i + digits];
  return after == ')' || after == '-' || after == '.' || after == ':';
}

bool is_title_like_cell(std::string_view text) {
  const auto t = base::text::trim_white_space(text);
  // The minimum also ensures that a last character exists for the closing test.
  if (t.size() < kTitleMinBytes || t.size() > kTitleMaxBytes) return false;
  if (!first_letter_is_uppercase(t) && !starts_with_list_number(t)) return false;
  const char last = t.back();
  if (last == '.' || last == ',' || last == ';' || last == ':') return false;
  const std::size_t words = count_lettered_words(t);
  // "1) 23" gets past the list-number test but has no lettered word, so it ends here.
  return words >= 1 && words <= kTitleMaxWords;
}

bool is_page_reference(std::string_view text) {
  std::string storage;
  // The result may view into the buffer, which therefore has to outlive it.
  const std::string_view plain = cell_text::strip_script_markup(text, storage);
  // Digit-only text skips this check; once letters are present, one script that is no note mark
  // rejects the cell.
  if (has_letter(plain) && cell_text::has_script_markup(text)) {
    for (const auto& seg : cell_text::split_script_segments(text))
      if (seg.script && !cell_text::is_note_marker(seg.text)) return false;
  }
  const auto words = base::text::split_white_space(plain);
  // Blank text would otherwise pass the loop untested.
  if (words.empty()) return false;
  for (const auto word : words)
    if (!is_page_word(word)) return false;
  return true;
}

}  // namespace folioscan::tables::format

/*
 * Measures and tests text lines for the Markdown conversion, from their items or from their UTF-8
 * text. The character tests decode through char_at, and the case tests build on first_char, which
 * the dash rule in turn relies on for the next line's start. Nothing here keeps state, so calls
 * may come in any order.
 */
#include "folioscan/markdown/convert/line_facts.h"

#include <algorithm>

#include "base/text/ascii.h"
#include "base/text/unicode_space.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/classify/classify.h"
#include "folioscan/markdown/line_markdown.h"

// This file takes its white-space test from unicode_space.h (with the word
// splitting and decoding it offers), so it leaves out char_classes.h, whose
// white_space.h defines the same test again.
namespace folioscan::markdown::convert {

std::pair<char32_t, std::size_t> char_at(std::string_view s, std::size_t at) { return base::text::decode_at(s, at); }

float line_size(const TextLine& line, float base) {
  if (line.items.empty()) return base;
  // Only one marker is skipped, and only when an item follows it; a marker alone on its line gives
  // its own size.
  if (line.items.size() > 1 && classify::is_marker_glyph(line.items.front().text)) return line.items[1].font_size;
  return line.items.front().font_size;
}

bool line_all_bold(const TextLine& line) {
  // Without this check the loop would find no plain item and call an empty line bold.
  if (line.items.empty()) return false;
  for (const auto& it : line.items)
    if (!it.bold) return false;
  return true;
}

bool line_all_italic(const TextLine& line) {
  // all_of is true for an empty range, hence the separate test for items.
  return !line.items.empty() && std::all_of(line.items.begin(), line.items.end(), [](const auto& it) { return it.italic; });
}

bool is_superscript_figure(char32_t c) {
  return c == U'\u00B9' || c == U'\u00B2' || c == U'\u00B3' || c == U'\u2070' || (c >= U'\u2074' && c <= U'\u2079');
}

std::optional<char32_t> first_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return char_at(text, 0).first;
}

std::vector<std::string_view> split_words(std::string_view text) { return base::text::split_white_space(text); }

bool is_word_space(char32_t c) { return base::text::is_white_space(c); }

std::size_t word_count(std::string_view text) {
  std::size_t n = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, len] = char_at(text, i);
    const bool space = base::text::is_white_space(cp);
    // A word counts at its first character, so "a  b" gives 2 and leading or trailing spaces add
    // nothing.
    if (!space && !in_word) ++n;
    in_word = !space;
    i += len;
  }
  return n;
}

bool has_lowercase_start(std::string_view text) {
  const auto c = first_char(text);
  if (!c) return false;
  if (*c < 0x80) return *c >= 'a' && *c <= 'z';
  // ASCII is settled above by range; only characters from U+00AA up reach the Unicode lookup.
  return *c >= 0xAA && fonts::text::is_lowercase(*c);
}

bool has_uppercase_start(std::string_view text) {
  const auto c = first_char(text);
  if (!c) return false;
  if (*c < 0x80) return *c >= 'A' && *c <= 'Z';
  return *c >= 0xC0 && fonts::text::is_uppercase(*c);
}

std::vector<std::string> plain_line_texts(const TextLine* first, const TextLine* last) {
  std::vector<std::string> out;
  for (const TextLine* l = first; l != last; ++l) out.push_back(markdown::line_plain_text(*l));
  return out;
}

bool joins_over_closed_dash(std::string_view out, std::string_view next) {
  for (const std::string_view dash : {std::string_view("\u2013"), std::string_view("\u2014")}) {
    // The text must be longer than the dash, so that a byte exists before it to read below.
    if (out.size() <= dash.size() || out.substr(out.size() - dash.size()) != dash) continue;
    const char before = out[out.size() - dash.size() - 1];
    if (before == ' ' || before == '\n' || before == '\t') return false;
    // "12–" before "15" joins, while "12–" before "to" keeps its space.
    return !(base::text::is_ascii_digit(static_cast<unsigned char>(before)) && has_lowercase_start(next));
  }
  return false;
}

}  // namespace folioscan::markdown::convert

#include "folioscan/markdown/convert/line_facts.h"

#include "base/text/utf8.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/line_markdown.h"

namespace folioscan::markdown::convert {
namespace {

namespace chars = extractor::chars;

}  // namespace

std::pair<char32_t, std::size_t> char_at(std::string_view s, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
  const auto* end = reinterpret_cast<const unsigned char*>(s.data()) + s.size();
  if (*p < 0x80) return {*p, 1};
  const int len = base::text::utf8_sequence_length(p, end);
  if (len <= 0) return {text::kReplacement, 1};
  char32_t cp = len == 2 ? (p[0] & 0x1F) : len == 3 ? (p[0] & 0x0F) : (p[0] & 0x07);
  for (int i = 1; i < len; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return {cp, static_cast<std::size_t>(len)};
}

bool line_all_bold(const TextLine& line) {
  if (line.items.empty()) return false;
  for (const auto& it : line.items)
    if (!it.bold) return false;
  return true;
}

std::optional<char32_t> first_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return char_at(text, 0).first;
}

std::optional<char32_t> last_char(std::string_view text) {
  std::size_t end = text.size();
  return chars::char_before(text, end);
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, len] = char_at(text, i);
    if (chars::is_white_space(cp)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += len;
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

std::size_t word_count(std::string_view text) {
  std::size_t n = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, len] = char_at(text, i);
    const bool space = chars::is_white_space(cp);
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
  return *c >= 0xAA && text::is_lowercase(*c);
}

bool has_uppercase_start(std::string_view text) {
  const auto c = first_char(text);
  if (!c) return false;
  if (*c < 0x80) return *c >= 'A' && *c <= 'Z';
  return *c >= 0xC0 && text::is_uppercase(*c);
}

std::vector<std::string> plain_line_texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const auto& l : lines) out.push_back(types::line_plain_text(l));
  return out;
}

}  // namespace folioscan::markdown::convert

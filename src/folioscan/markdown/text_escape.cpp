#include "folioscan/markdown/text_escape.h"

namespace folioscan::markdown {
namespace {

bool is_space(char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\n'; }

// ASCII letters and digits, and every byte of a non-ASCII character, which
// Markdown takes for word characters around "_".
bool is_word(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

bool is_ascii_punctuation(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) || (b >= 0x7B && b <= 0x7E);
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool needs_escape(char c, char next) {
  switch (c) {
    // A backslash escapes the punctuation after it; before anything else it
    // is a plain backslash.
    case '\\':
      return next == '\0' || is_ascii_punctuation(next);
    // Any backtick may open a code span with a later one.
    case '`':
      return true;
    // A bracket makes a link only when its text is followed by a target or
    // a label (a definition's colon is the caller's, by the line's start);
    // "[1]" stays as is.
    case ']':
      return next == '(' || next == '[';
    case '[':
      return next == '^';
    default:
      return false;
  }
}

// Whether a "<" at `at` starts what Markdown reads as raw HTML or an
// autolink: a comment or declaration ("<!", "<?"), or a tag name (letters,
// digits, hyphens after a letter, after "/" for a closing tag) that ends
// where a tag's name ends, or a scheme's colon. "<stdio.h>" and "x < y" are
// text.
bool starts_tag(std::string_view text, std::size_t at, char after) {
  auto at_or_after = [&](std::size_t i) { return i < text.size() ? text[i] : after; };
  std::size_t i = at + 1;
  const char first = at_or_after(i);
  if (first == '!' || first == '?') return true;
  if (first == '/') ++i;
  if (!is_ascii_letter(at_or_after(i))) return false;
  while (i < text.size() && (is_ascii_letter(text[i]) || (text[i] >= '0' && text[i] <= '9') || text[i] == '-')) ++i;
  const char end = at_or_after(i);
  return is_space(end) || end == '>' || end == ':' || (end == '/' && at_or_after(i + 1) == '>');
}

// Longer runs between spaces could stand alone on a line once the line is
// wrapped, which Markdown reads as a rule ("***", "___").
constexpr std::size_t kMaxPlainSpacedRun = 2;

// Emphasis opens and closes at runs of "*" or "_", by what stands on either
// side of the whole run: a short run between two spaces marks nothing (a
// bullet's "* ", "a ** b"), nor does a run of "_" inside a word
// ("snake_case", "a__b").
bool run_marks_nothing(char delimiter, std::size_t length, char prev, char next) {
  // A whole line of them is a rule drawn in characters, and reads as one.
  if (prev == '\0' && next == '\0') return true;
  if (is_space(prev) && is_space(next)) return length <= kMaxPlainSpacedRun;
  return delimiter == '_' && is_word(prev) && is_word(next);
}

// A web address is read whole (it becomes a link), its underscores and
// stars included.
bool is_web_address(std::string_view token) {
  return token.find("://") != std::string_view::npos || token.substr(0, 4) == "www.";
}

// The white-space-delimited token of `text` around position `at`.
std::string_view token_at(std::string_view text, std::size_t at) {
  std::size_t start = at, end = at;
  while (start > 0 && !is_space(text[start - 1])) --start;
  while (end < text.size() && !is_space(text[end])) ++end;
  return text.substr(start, end - start);
}

}  // namespace

std::string escape_markdown_text(std::string_view text, char before, char after) {
  std::string out;
  out.reserve(text.size() + 4);
  for (std::size_t k = 0; k < text.size();) {
    const char c = text[k];
    const char prev = k == 0 ? before : text[k - 1];
    if (c == '*' || c == '_') {
      std::size_t end = k;
      while (end < text.size() && text[end] == c) ++end;
      const char next = end == text.size() ? after : text[end];
      const bool escape = !run_marks_nothing(c, end - k, prev, next) && !is_web_address(token_at(text, k));
      for (; k < end; ++k) {
        if (escape) out += '\\';
        out += c;
      }
      continue;
    }
    const char next = k + 1 == text.size() ? after : text[k + 1];
    // "[label]:" at a line's start defines a link and hides the line.
    const bool definition = c == ']' && next == ':' && before == '\0' && text.front() == '[';
    if (needs_escape(c, next) || definition || (c == '<' && starts_tag(text, k, after))) out += '\\';
    out += c;
    ++k;
  }
  return out;
}

std::string unescape_markdown_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\\' && k + 1 < text.size() && is_ascii_punctuation(text[k + 1])) ++k;
    out += text[k];
  }
  return out;
}

}  // namespace folioscan::markdown

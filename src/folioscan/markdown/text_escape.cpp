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
    // A bracket makes a link only when its text is followed by a target, a
    // label or (at a line's start) a definition's colon; "[1]" stays as is.
    case ']':
      return next == '(' || next == '[' || next == ':';
    case '[':
      return next == '^';
    // A tag, a comment or an autolink starts with one of these after "<".
    case '<':
      return is_ascii_letter(next) || next == '/' || next == '!' || next == '?';
    default:
      return false;
  }
}

// Emphasis opens and closes at runs of "*" or "_", by what stands on either
// side of the whole run: a run between two spaces marks nothing (a bullet's
// "* ", a rule "___"), nor does a run of "_" inside a word ("snake_case",
// "a__b").
bool run_marks_nothing(char delimiter, char prev, char next) {
  if (is_space(prev) && is_space(next)) return true;
  return delimiter == '_' && is_word(prev) && is_word(next);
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
      const bool escape = !run_marks_nothing(c, prev, next);
      for (; k < end; ++k) {
        if (escape) out += '\\';
        out += c;
      }
      continue;
    }
    const char next = k + 1 == text.size() ? after : text[k + 1];
    if (needs_escape(c, next)) out += '\\';
    out += c;
    ++k;
  }
  return out;
}

}  // namespace folioscan::markdown

// Text-only line tests: what cannot be a heading, and the marks of a table
// of contents (dot leaders, page numbers, contents titles).
#include "folioscan/markdown/analysis/line_text_tests.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text/ascii.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/heading/heading.h"

namespace folioscan::markdown::analysis {
namespace {

using fonts::text_utils::trim_ws;
using fonts::text_utils::trim_ws_end;

// definition_line skips these words, compared in lowercase, so that "History of the Region" still
// counts as fully capitalised.
constexpr std::array<std::string_view, 20> kFunctionWords = {"a",  "an", "the",  "of",   "and", "or", "for",
                                                            "to", "in", "on",   "at",   "by",  "with", "from",
                                                            "as", "is", "are",  "that", "than", "into"};
constexpr std::array<std::string_view, 5> kDefiningVerbs = {"equals", "denotes", "implies", "satisfies",
                                                           "signifies"};
// One of these anywhere in a line that ends in "(N)" marks it as an equation. Plus, minus and
// slash are not in the list, so they don't decide it.
constexpr std::array<char32_t, 14> kMathChars = {'<',    '=',    '>',    0x00B1, 0x2211, 0x221A, 0x221D,
                                                 0x222B, 0x2248, 0x2260, 0x2264, 0x2265, 0x226A, 0x226B};
// A line ending in one of these skips the definition test in disqualifies_heading. The tests for
// equation numbers must therefore come before that check, since ")" and ":" are in the set.
constexpr std::string_view kTerminalChars = ".!?:;)]";
// Fewer words than this, starting in lowercase: a fragment of running text.
constexpr std::size_t kShortLineWords = 3;
// Page numbers of contents entries have at most this many digits.
constexpr std::size_t kMaxPageDigits = 4;
// A leader is at least this many dots before the page number.
constexpr std::size_t kMinLeaderDots = 3;
// A spaced leader has more than this many ". " steps.
constexpr int kSpacedLeaderSteps = 3;
// Bounds both "(N)" and each part of a section number, so a four-digit year such as "(2019)" is
// not taken for an equation number.
constexpr std::size_t kMaxNumberingDigits = 3;

using base::text::is_ascii_digit;
bool all_ascii_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_ascii_digit); }

// "(" one to three ASCII digits ")".
bool is_parenthesised_number(std::string_view w) {
  // The length test comes first: it keeps front() and back() off an empty view and leaves at least
  // one character between the brackets.
  return w.size() >= 3 && w.size() <= 2 + kMaxNumberingDigits && w.front() == '(' && w.back() == ')' &&
         all_ascii_digits(w.substr(1, w.size() - 2));
}

std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || !all_ascii_digits(s)) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so v is at most UINT32_MAX before the next multiplication and the
    // 64-bit value cannot wrap, however long the digit string.
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// Keeps empty pieces ("1." split on '.' gives "1" and "") and returns at least one piece even for
// empty input, so callers may use back() unchecked.
std::vector<std::string_view> split_on(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) return out;
    start = p + 1;
  }
}

bool ends_with_any(std::string_view s, std::string_view set) { return !s.empty() && set.find(s.back()) != set.npos; }

// Rule 1.2: an equation number "(N)" as the last space-separated piece.
std::optional<bool> equation_number_verdict(std::string_view t) {
  // The result is true or nothing, never false: without proof of an equation the caller goes on to
  // its later tests.
  const auto pieces = split_on(t, ' ');
  if (!is_parenthesised_number(pieces.back())) return std::nullopt;
  const std::string_view last = pieces.back();
  const std::optional<std::string_view> before =
      pieces.size() >= 2 ? std::optional<std::string_view>(pieces[pieces.size() - 2]) : std::nullopt;
  if (before) {
    const auto m = parse_u32(*before);
    const auto n = parse_u32(last.substr(1, last.size() - 2));
    // A number just before "(N)" and no greater than N counts as the formula's end: "x = 3 (4)"
    // passes as 4 >= 3, while "Results 2020 (3)" does not and falls through to the symbol test.
    if (m && n && *n >= *m) return true;
  }
  const auto cs = fonts::text::decode_utf8(t);
  if (std::any_of(cs.begin(), cs.end(),
                  [](char32_t c) { return std::find(kMathChars.begin(), kMathChars.end(), c) != kMathChars.end(); })) {
    return true;
  }
  if (before && ends_with_any(*before, ",:")) return true;
  return std::nullopt;
}

// Rule 1.5: a line whose content words are not all capitalised and which
// ends with a defining verb ("where the constant denotes").
bool definition_line(const std::vector<std::string>& words) {
  bool any_content = false, all_capitalised = true;
  for (const auto& w : words) {
    std::string letters;
    char32_t first = 0;
    for (char32_t c : fonts::text::decode_utf8(w)) {
      if (!fonts::text::is_letter(c)) continue;
      if (letters.empty()) first = c;
      fonts::text::append_utf8(letters, c);
    }
    // Numbers and bare punctuation say nothing about capitalisation, so they count neither as
    // content nor against it.
    if (letters.empty()) continue;
    const std::string lower = fonts::text::to_lower(letters);
    if (std::find(kFunctionWords.begin(), kFunctionWords.end(), lower) != kFunctionWords.end()) continue;
    any_content = true;
    all_capitalised = all_capitalised && fonts::text::is_uppercase(first);
  }
  // Also covers an empty word list, which has no content word; front() and back() below rely on
  // that.
  if (!any_content || all_capitalised) return false;

  const std::string_view w = words.front();
  // Remembers the closing mark before it is stripped, because a bare "12" or "IV" is not enough to
  // count as numbering, while "12." or "IV)" is.
  const bool e = ends_with_any(w, ".):");
  std::string_view r = w;
  while (ends_with_any(r, ".):")) r.remove_suffix(1);
  if (!r.empty()) {
    const auto pieces = split_on(r, '.');
    const bool numeric = std::all_of(pieces.begin(), pieces.end(), [](std::string_view p) {
      return !p.empty() && p.size() <= kMaxNumberingDigits && all_ascii_digits(p);
    });
    if (numeric) {
      // A numbered line is not a definition: "3." has its closing mark and "2.1" has two parts. A
      // lone "12" has neither and goes on to the verb test.
      if (e || pieces.size() >= 2) return false;
    } else if (e && heading::roman_numeral_value(r)) {
      return false;
    }
  }

  // Strips punctuation from both ends of the last word, so "denotes," still matches. A word of
  // punctuation alone becomes empty and matches no verb.
  const auto cs = fonts::text::decode_utf8(words.back());
  auto b = cs.begin(), end = cs.end();
  while (b != end && !fonts::text::is_alnum(*b)) ++b;
  while (end != b && !fonts::text::is_alnum(*(end - 1))) --end;
  const std::string last = fonts::text::to_lower(fonts::text::encode_utf8(std::vector<char32_t>(b, end)));
  return std::find(kDefiningVerbs.begin(), kDefiningVerbs.end(), last) != kDefiningVerbs.end();
}

}  // namespace

bool disqualifies_heading(std::string_view text) {
  const std::string_view t = trim_ws_end(text);
  const std::vector<std::string> words = fonts::text_utils::words(t);
  // Only the first letter decides, whatever digits or marks precede it: "3 apples" is rejected, "3
  // Apples" goes on to the other tests.
  if (!t.empty() && words.size() < kShortLineWords) {
    for (char32_t c : fonts::text::decode_utf8(t)) {
      if (!fonts::text::is_letter(c)) continue;
      if (fonts::text::is_lowercase(c)) return true;
      break;
    }
  }
  if (t.empty()) return false;
  if (auto v = equation_number_verdict(t)) return *v;
  if (t.back() == ':' && std::any_of(words.begin(), words.end(), [](const std::string& w) {
        return is_parenthesised_number(w);
      })) {
    return true;
  }
  if (ends_with_any(t, kTerminalChars)) return false;
  return definition_line(words);
}

bool ends_with_leader_page_number(std::string_view text) {
  std::string_view t = trim_ws_end(text);
  std::size_t d = 0;
  while (d < t.size() && is_ascii_digit(t[t.size() - 1 - d])) ++d;
  if (d == 0 || d > kMaxPageDigits) return false;
  // Allows spaces between leader and number: "Intro .... 12" loses "12", then the space, and
  // leaves four dots to count. The dots themselves must be adjacent.
  t = trim_ws_end(t.substr(0, t.size() - d));
  std::size_t dots = 0;
  while (dots < t.size() && t[t.size() - 1 - dots] == '.') ++dots;
  return dots >= kMinLeaderDots;
}

bool has_dot_leader(std::string_view text) {
  if (text.find("....") != std::string_view::npos) return true;
  int counter = 0;
  // Starting from a space lets a dot at the very beginning of the line count as a step.
  char32_t prev = ' ';
  for (char32_t c : fonts::text::decode_utf8(text)) {
    if (c == '.' && prev == ' ') {
      ++counter;
    } else if (!(c == ' ' && prev == '.')) {
      // Anything but a single space after a dot breaks the leader. ". . . ." reaches 4 and passes;
      // ". . ." stops at 3.
      counter = 0;
    }
    prev = c;
    if (counter > kSpacedLeaderSteps) return true;
  }
  std::size_t runs = 0, run = 0;
  for (char c : text) {
    run = c == '.' ? run + 1 : 0;
    // Equality counts a run once, on its third dot. One ellipsis in a sentence is thus not enough;
    // a second run is needed.
    if (run == kMinLeaderDots) ++runs;
  }
  return runs >= 2;
}

bool is_contents_title(std::string_view text) {
  std::string_view t = trim_ws(text);
  while (!t.empty() && t.back() == ':') t.remove_suffix(1);
  // Trimmed again because removing the colon from "Contents :" leaves a space at the end.
  const std::string l = fonts::text::to_lower(trim_ws(t));
  return l == "table of contents" || l == "contents";
}

bool is_dot_run(std::string_view text) {
  std::size_t dots = 0;
  for (char c : text) {
    if (c == '.') {
      ++dots;
    } else if (c != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

bool ends_sentence(std::string_view text) {
  // Decoded first so that the backward walk sees whole characters, not the bytes of a multi-byte
  // stop or quote.
  const std::vector<char32_t> cs = fonts::text::decode_utf8(text);
  for (auto c = cs.rbegin(); c != cs.rend(); ++c) {
    switch (*c) {
      case '.': case '!': case '?': case ':': case ';':
      // The full stops of Chinese and Japanese, and the full-width marks.
      case U'\u3002': case U'\uFF01': case U'\uFF1F': case U'\uFF0E': case U'\uFF1A': case U'\uFF1B':
        return true;
      // Skipped rather than judged, so "**Done.**" and "(see below.)" are both traced back to
      // their full stop.
      case ')': case ']': case '"': case '\'': case '*': case U'\u201D': case U'\u2019': case U'\u00BB': case ' ':
      // Closing brackets and quotes set after a CJK stop ("\u3002\u300D").
      case U'\u300D': case U'\u300F': case U'\uFF09': case U'\u3011': case U'\u3009': case U'\u300B':
      case U'\u3000':
      // A note's marker after the stop ("implementation.\u00B2").
      case U'\u00B9': case U'\u00B2': case U'\u00B3': case U'\u2070': case U'\u2074': case U'\u2075':
      case U'\u2076': case U'\u2077': case U'\u2078': case U'\u2079':
        continue;
      default:
        return false;
    }
  }
  // Reached when the text is empty or holds only skipped characters, so no stop was found.
  return false;
}

}  // namespace folioscan::markdown::analysis

// The post-processing steps in their order, and the plain text steps.
#include <algorithm>
#include <string>

#include "base/text/ascii.h"
#include "base/text/white_space.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/postprocess/patterns.h"
#include "folioscan/markdown/postprocess/postprocess.h"
#include "folioscan/markdown/postprocess/postprocess_internal.h"

namespace folioscan::markdown::postprocess {
namespace {

// Cleans a Markdown text in a fixed chain of steps, where each step takes the whole text and hands
// back a new one. postprocess_markdown runs the chain, and the options switch some steps on or
// off. Steps that rewrite single lines go through map_lines, which keeps the number and order of
// lines, while the page-number step drops lines and looks at their neighbours. The character steps
// look back at the end of their own output, which is already cleaned. The order counts, as later
// steps rely on what earlier ones leave behind.
bool is_rule_or_empty(std::string_view t) { return t.empty() || t == "---"; }

// Page-number lines start with a digit, a dash or "page"; anything else is
// answered without the full test.
bool is_page_number_line(std::string_view trimmed) {
  if (trimmed.empty()) return false;
  const char c = trimmed.front();
  if (!(c >= '0' && c <= '9') && c != '-' && c != 'p' && c != 'P') return false;
  return fonts::text_utils::is_page_label(trimmed);
}

// The character starting at byte `i`, or none at the end.
std::optional<char32_t> char_at(std::string_view s, std::size_t i) {
  if (i >= s.size()) return std::nullopt;
  std::size_t len = 1;
  const auto c0 = static_cast<unsigned char>(s[i]);
  // The lead byte tells how long the character is. One cut off by the end of the text is passed on
  // short, since substr stops at the end.
  if (c0 >= 0xF0) len = 4;
  else if (c0 >= 0xE0) len = 3;
  else if (c0 >= 0xC0) len = 2;
  const auto cs = fonts::text::decode_utf8(s.substr(i, len));
  return cs.empty() ? std::nullopt : std::optional<char32_t>(cs.front());
}

}  // namespace

// The views handed on point into `text`, so they last only as long as its buffer. An empty text
// still gives one call, with an empty line.
void for_each_line(std::string_view text, const std::function<void(std::string_view)>& on_line) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      on_line(text.substr(start));
      return;
    }
    on_line(text.substr(start, nl - start));
    start = nl + 1;
  }
}

// Calls `fn` exactly once per line, from first to last, which lets a caller such as link_urls keep
// a running position across calls.
std::string map_lines(std::string_view text, const std::function<std::optional<std::string>(std::string_view)>& fn) {
  std::string out;
  out.reserve(text.size());
  bool first = true;
  for_each_line(text, [&](std::string_view line) {
    if (!first) out += '\n';
    first = false;
    if (auto r = fn(line)) {
      out += *r;
    } else {
      out += line;
    }
  });
  return out;
}

// Indentation is kept as written and later runs of spaces shrink to one: "  a   b" becomes "  a
// b". Tabs are not collapsed.
std::string collapse_inner_spaces(std::string_view text) {
  return map_lines(text, [](std::string_view line) -> std::optional<std::string> {
    if (line.find("  ") == std::string_view::npos) return std::nullopt;
    const std::string_view rest = fonts::text_utils::trim_ws_start(line);
    std::string out(line.substr(0, line.size() - rest.size()));
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == ' ' && i > 0 && rest[i - 1] == ' ') continue;
      out += rest[i];
    }
    return out;
  });
}

std::string collapse_dot_leaders(const std::string& text) {
  return map_lines(text, [](std::string_view line) -> std::optional<std::string> {
    if (line.find("....") == std::string_view::npos) return std::nullopt;
    return patterns().dot_leader.replace_all(line, [](const RegexMatch&) { return std::optional<std::string>(" ... "); });
  });
}

namespace {

// A run of this many dots is a leader.
constexpr std::size_t kLeaderDots = 3;

// The value of the text's first run of ASCII digits, saturated; none without one.
std::optional<std::uint64_t> first_figure(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && !base::text::is_ascii_digit(text[i])) ++i;
  if (i == text.size()) return std::nullopt;
  // The cap lies above any 32-bit page number, so an overlong run of digits still compares as
  // larger, and the multiplication by ten stays far within 64 bits.
  std::uint64_t value = 0;
  for (; i < text.size() && base::text::is_ascii_digit(text[i]); ++i)
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(text[i] - '0'), 0xFFFFFFFFFFull);
  return value;
}

// Dots at the end of the text before its last character (a space).
std::size_t dots_before_space(std::string_view out) {
  std::size_t n = 0;
  while (n + 1 < out.size() && out[out.size() - 2 - n] == '.') ++n;
  return n;
}

}  // namespace

std::string remove_page_number_lines(std::string_view text, std::optional<std::uint32_t> largest_page_number) {
  std::vector<std::string_view> lines;
  for_each_line(text, [&](std::string_view l) { lines.push_back(l); });
  auto trimmed = [&](std::size_t i) { return fonts::text_utils::trim_ws(lines[i]); };
  std::string out;
  out.reserve(text.size());
  bool first = true;
  const std::size_t n = lines.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto figure = largest_page_number ? first_figure(trimmed(i)) : std::nullopt;
    if (is_page_number_line(trimmed(i)) && !(figure && *figure > *largest_page_number)) {
      // Neighbours are read from the input, not from what was kept, so removing one label never
      // exposes the next: "3" directly above "4" in running text leaves both in place.
      const bool before_clear = i == 0 || is_rule_or_empty(trimmed(i - 1));
      const bool after_clear = i + 1 == n || is_rule_or_empty(trimmed(i + 1));
      // A label just above a rule, or one blank line away from it, goes even when text stands
      // directly before it.
      const bool rule_after = i + 1 < n && trimmed(i + 1) == "---";
      const bool rule_after_blank = i + 2 < n && trimmed(i + 1).empty() && trimmed(i + 2) == "---";
      if ((before_clear && after_clear) || rule_after || rule_after_blank) continue;
    }
    if (!first) out += '\n';
    first = false;
    out += lines[i];
  }
  return out;
}

std::string link_urls(std::string_view text) {
  const Regex& url = patterns().url;
  // Brackets of the whole text before the current position: an address
  // inside link text ("[see http://x]") is not linked again.
  std::size_t open = 0, close = 0;
  auto count = [&](std::string_view s) {
    for (char c : s) {
      open += c == '[';
      close += c == ']';
    }
  };
  std::size_t line_start = 0;
  std::string out = map_lines(text, [&](std::string_view line) -> std::optional<std::string> {
    // Where this line begins in the whole text. The advance, with one more for the "\n", must come
    // before the early return below, or later offsets would drift.
    const std::size_t at = line_start;
    line_start += line.size() + 1;
    if (line.find("http") == std::string_view::npos) {
      count(line);
      return std::nullopt;
    }
    std::size_t counted = 0;
    auto linked = url.replace_all(line, [&](const RegexMatch& m) -> std::optional<std::string> {
      // Counts only up to this match, so the test below sees the brackets before the address.
      // Those inside it are counted with the next stretch.
      count(line.substr(counted, m.start() - counted));
      counted = m.start();
      const std::size_t abs = at + m.start();
      // Looks in the whole text for the "](" that marks the target of an existing link; linking it
      // again would nest one link in another.
      const bool is_target = abs >= 2 && text.substr(abs - 2, 2) == "](";
      if (is_target || open > close) return std::nullopt;
      const std::string u(m.group(0));
      return "[" + u + "](" + u + ")";
    });
    // Counts the rest of the line even when matching failed and `linked` is none, so the balance
    // stays right for the lines after it.
    count(line.substr(counted));
    return linked;
  });
  return out;
}

std::string drop_space_before_brackets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A task list's empty box, "[ ]", keeps its space.
    const bool empty_box = out.size() >= 2 && out.back() == ' ' && out[out.size() - 2] == '[';
    // Takes off a single space, so "[a ]" becomes "[a]" but "[a  ]" would keep one; runs must be
    // collapsed beforehand.
    if (c == ']' && !out.empty() && out.back() == ' ' && !empty_box) out.pop_back();
    out += c;
  }
  return out;
}

// A space goes only if the mark is followed by white space, "|" or the end, so "a .5" keeps its
// space. In ". . . .1" the first three dots close up to "... ", the fourth finds three dots before
// the space and gives ".... ", and the result is ".... 1".
std::string drop_space_before_punctuation(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == ',' || c == '.' || c == ';') && !out.empty() && out.back() == ' ') {
      const auto next = char_at(text, i + 1);
      if (!next || base::text::is_white_space(*next) || *next == '|') {
        out.pop_back();
      } else if (c == '.' && *next >= '0' && *next <= '9' && dots_before_space(out) >= kLeaderDots) {
        // The last dot of a spaced leader set close to its page number
        // (". . . .1"): the dot joins the leader, the number stands apart.
        out.back() = '.';
        out += ' ';
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Two newlines in a row pass and further ones are dropped, so "a\n\n\n\nb" keeps one blank line. A
// line holding a space breaks the run.
std::string collapse_blank_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t run = 0;
  for (char c : text) {
    run = c == '\n' ? run + 1 : 0;
    if (run <= 2) out += c;
  }
  return out;
}

}  // namespace folioscan::markdown::postprocess

namespace folioscan::markdown {
namespace {

// `fn` applied to the text outside fenced code blocks; a fenced block (its
// fence lines with it) stays as written: code keeps its own spacing.
std::string outside_fences(std::string_view text, std::string (*fn)(std::string_view)) {
  if (text.find("```") == std::string_view::npos) return fn(text);
  std::string out;
  std::size_t prose = 0, at = 0;
  bool fenced = false;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    // Only the first three characters after the indentation count, so an opening fence may carry a
    // language name.
    const bool fence = fonts::text_utils::trim_ws_start(line).substr(0, 3) == "```";
    const std::size_t next = end < text.size() ? end + 1 : end;
    if (fence && !fenced) {
      // Each stretch of prose is handed to `fn` by itself, so nothing `fn` tracks carries over a
      // code block. The stretch ends with its "\n", which the line walk gives back.
      out += fn(text.substr(prose, at - prose));
      prose = at;
      fenced = true;
    } else if (fence && fenced) {
      out.append(text.substr(prose, next - prose));
      prose = next;
      fenced = false;
    }
    at = next;
  }
  // A fence that never closes keeps the rest of the text as written.
  if (fenced) out.append(text.substr(prose));
  else out += fn(text.substr(prose));
  return out;
}

}  // namespace

std::string postprocess_markdown(std::string text, const MarkdownOptions& options) {
  using namespace postprocess;
  if (options.collapse_dot_leaders) text = collapse_dot_leaders(text);
  text = outside_fences(text, collapse_inner_spaces);
  text = outside_fences(text, drop_kashida_fills);
  if (options.repair_hyphenation) text = repair_hyphenation(text, options.language_words);
  if (options.remove_page_numbers) text = remove_page_number_lines(text, options.largest_page_number);
  // Runs before link_urls, so that a link is made from the whole address and not from its first
  // half.
  text = outside_fences(text, join_broken_addresses);
  if (options.link_urls) text = link_urls(text);
  // Runs a second time because the two steps after it each remove just one space before a mark.
  text = outside_fences(text, collapse_inner_spaces);
  text = outside_fences(text, drop_space_before_brackets);
  text = outside_fences(text, drop_space_before_punctuation);
  // Comes after the page-number step, which leaves the blank lines on both sides of a removed
  // label: "a\n\n3\n\nb" turns into "a\n\n\nb" there and "a\n\nb" here.
  text = collapse_blank_lines(text);
  // Trimming first makes the result end in exactly one newline; a text with nothing left becomes a
  // lone "\n".
  std::string out(fonts::text_utils::trim_ws(text));
  out += '\n';
  return out;
}

}  // namespace folioscan::markdown

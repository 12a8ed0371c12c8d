// List, bullet, caption, typewriter-font and code-line tests, and the two
// rewrites that go with them.
#include "folioscan/markdown/classify/classify.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "base/text/ascii.h"
#include "folioscan/fonts/text_classes.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::markdown::classify {
namespace {

using fonts::text_utils::trim_ws;
using fonts::text_utils::trim_ws_start;

// U+2022 bullet, U+25CB white circle, U+25CF black circle, U+25E6 white
// bullet; the triangles, squares, arrowheads and ticks slides and reports
// use (U+25B8, U+25B6, U+25BA, U+25AA, U+25C6, U+2023, U+2043, U+27A2,
// U+2713, U+2714); and the private-use codes of the Symbol and Wingdings
// bullets that Word's PDFs keep (U+F0B7, U+F0A7, U+F0D8, U+F0FC). Not the
// black square, which marks a law's amending instructions ("■ 2. The FAA
// amends") inside running text.
constexpr std::array<std::string_view, 18> kBullets = {
    "\u2022", "\u25CB", "\u25CF", "\u25E6", "\u25B8", "\u25B6", "\u25BA", "\u25AA", "\u25C6",
    "\u2023", "\u2043", "\u27A2", "\u2713", "\u2714", "\uF0B7", "\uF0A7", "\uF0D8", "\uF0FC"};
// The check boxes of forms and questionnaires, empty (U+2610, U+25A1,
// U+25A2, U+274F, U+2751, and Wingdings' box, U+F06F, U+F0A8) and ticked
// (U+2611, U+2612, U+F0FE): each starts an item of a task list, "- [ ] ".
constexpr std::array<std::string_view, 7> kEmptyBoxes = {"\u2610", "\u25A1", "\u25A2", "\u274F",
                                                         "\u2751", "\uF06F", "\uF0A8"};
constexpr std::array<std::string_view, 3> kTickedBoxes = {"\u2611", "\u2612", "\uF0FE"};
// Ticks that mark the chosen one of a row of boxes (U+221A, U+2713, U+2714).
constexpr std::array<std::string_view, 3> kTicks = {"\u221A", "\u2713", "\u2714"};
// A dash as a list's marker; unlike a bullet it may begin a wrapped line
// of a sentence ("– as the survey shows –"), so it starts an item only
// where an item may start.
constexpr std::string_view kEnDash = "\u2013";
constexpr std::array<std::string_view, 3> kMarkupOpeners = {"**", "*", "<u>"};
constexpr std::array<std::string_view, 18> kCaptionPrefixes = {
    "Figura ", "Fig. ",  "Fig ",     "Tabela ", "Source:", "Fonte:", "Source ", "Fonte ",  "Note:",
    "Nota:",   "Chart ", "Gráfico ", "Graph ",  "Diagram ", "Image ", "Imagem ", "Photo ", "Foto "};
constexpr std::array<std::string_view, 14> kMonospaceWords = {
    "courier",    "consolas",  "monaco",    "menlo",       "mono",             "fixed",          "terminal",
    "typewriter", "source code", "fira code", "jetbrains", "inconsolata", "dejavu sans mono", "liberation mono"};
// At this share of the characters (19 in 20) set in a fixed-pitch face the
// text is typewritten: a page that is mostly a listing still has its prose
// around it in another face (and the converter's entry converts page by page).
constexpr std::uint64_t kFixedBodyShareNum = 19, kFixedBodyShareDen = 20;
// At this share of code characters (9 in 10) a line is code.
constexpr std::size_t kCodeShareNum = 9, kCodeShareDen = 10;
// A rule set in characters is a run of at least this many of them.
constexpr std::size_t kMinRuleChars = 10;
// How many leading characters the numbered-item test looks at.
constexpr std::size_t kNumberedPrefixChars = 5;
// A fence of three backquotes, longer when the code holds such runs itself.
constexpr std::size_t kMinFence = 3;
// Pending code shorter than this (trimmed) is written as a paragraph.
constexpr std::size_t kMinFencedChars = 3;

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
using base::text::is_ascii_digit;
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A bullet and then a space, or the text itself: a bullet is no letter, and
// a producer that sets it off by a tab or a move leaves no space ("●While").
bool bullet_then_space(std::string_view t, std::string_view bullet) {
  if (!starts(t, bullet) || t.size() <= bullet.size()) return false;
  if (t[bullet.size()] == ' ') return true;
  const std::vector<char32_t> rest = fonts::text::decode_utf8(t.substr(bullet.size(), 4));
  return !rest.empty() && (fonts::text::is_letter(rest.front()) || fonts::text::is_numeric(rest.front()));
}

// The rest of the number after "Figure " or "Table " starts a caption number.
bool caption_number_follows(std::string_view rest) {
  rest = trim_ws_start(rest);
  return !rest.empty() && (is_ascii_digit(static_cast<unsigned char>(rest[0])) || rest[0] == '(' || rest[0] == '#');
}

// A caption's label ("Figure 3.9", "Fig. 2") followed by prose: a comma
// after the number, or a word in lower case right after it ("Figure 3.9
// shows that ..."), is a body sentence that names the figure. A stop or a
// colon after the number ends the label, whatever follows.
bool label_runs_on_as_prose(std::string_view after_label) {
  const std::string_view rest = trim_ws_start(after_label);
  const auto space = rest.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view number = rest.substr(0, space);
  const char last = number.back();
  if (last == ',') return true;
  if (last == '.' || last == ':' || last == ')') return false;
  const std::string_view next = trim_ws_start(rest.substr(space));
  return !next.empty() && next[0] >= 'a' && next[0] <= 'z';
}

std::size_t longest_backquote_run(std::string_view s) {
  std::size_t best = 0, run = 0;
  for (char c : s) {
    run = c == '`' ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

// The Markdown of the check box `t` starts with ("[ ] ", "[x] "), or empty,
// with the box's length in bytes.
// A line with a second box or a tick is a row of choices ("□ Yes √ No"),
// written as printed: no one item says which is ticked.
bool holds_another_choice(std::string_view rest) {
  const auto in = [&](std::string_view m) { return rest.find(m) != std::string_view::npos; };
  return std::any_of(kEmptyBoxes.begin(), kEmptyBoxes.end(), in) ||
         std::any_of(kTickedBoxes.begin(), kTickedBoxes.end(), in) || std::any_of(kTicks.begin(), kTicks.end(), in);
}

std::pair<std::string_view, std::size_t> check_box_at(std::string_view t) {
  std::pair<std::string_view, std::size_t> box{{}, 0};
  for (std::string_view b : kEmptyBoxes)
    if (bullet_then_space(t, b)) box = {"[ ] ", b.size()};
  for (std::string_view b : kTickedBoxes)
    if (bullet_then_space(t, b)) box = {"[x] ", b.size()};
  if (box.second && holds_another_choice(t.substr(box.second))) return {{}, 0};
  return box;
}

}  // namespace

bool is_list_item(std::string_view text) {
  const std::string_view t = trim_ws_start(text);
  if (bullet_then_space(t, kBullets[0]) || check_box_at(t).second) return true;
  if (starts(t, "* ") || starts_with_dash_marker(t)) return true;
  for (std::size_t b = 1; b < kBullets.size(); ++b) {
    if (bullet_then_space(t, kBullets[b])) return true;
  }
  const std::vector<char32_t> cs = fonts::text::decode_utf8(t);
  const std::size_t p = std::min(cs.size(), kNumberedPrefixChars);
  const auto prefix_end = cs.begin() + static_cast<std::ptrdiff_t>(p);
  const bool has_digit = std::any_of(cs.begin(), prefix_end, is_ascii_digit);
  const auto mark = std::find_if(cs.begin(), prefix_end, [](char32_t c) { return c == '.' || c == ')'; });
  if (has_digit && mark != prefix_end && std::all_of(cs.begin(), mark, is_ascii_digit)) return true;
  if (cs.size() >= 2) {
    if (is_ascii_letter(cs[0]) && (cs[1] == ')' || cs[1] == '.')) return true;
    if (cs[0] == '(' && cs.size() >= 3 && cs[2] == ')') return true;
  }
  return false;
}

bool is_marker_glyph(std::string_view text) {
  const std::string_view t = trim_ws(text);
  if (t.empty()) return false;
  const auto is = [&](std::string_view m) { return t == m; };
  return std::any_of(kBullets.begin(), kBullets.end(), is) || std::any_of(kEmptyBoxes.begin(), kEmptyBoxes.end(), is) ||
         std::any_of(kTickedBoxes.begin(), kTickedBoxes.end(), is);
}

bool starts_with_dash_marker(std::string_view text) {
  const std::string_view t = trim_ws_start(text);
  return starts(t, "- ") || (starts(t, kEnDash) && t.substr(kEnDash.size(), 1) == " ");
}

bool starts_with_bullet(std::string_view text) {
  const std::string_view t = trim_ws_start(text);
  if (starts(t, "- ") || starts(t, "* ") || check_box_at(t).second) return true;
  return std::any_of(kBullets.begin(), kBullets.end(), [&](std::string_view b) { return bullet_then_space(t, b); });
}

std::string bullet_to_markdown(std::string_view text) {
  const std::string_view t = trim_ws_start(text);
  if (starts(t, kEnDash)) return "- " + std::string(trim_ws_start(t.substr(kEnDash.size())));
  if (const auto [box, bytes] = check_box_at(t); bytes)
    return "- " + std::string(box) + std::string(trim_ws_start(t.substr(bytes)));
  for (std::string_view b : kBullets) {
    if (starts(t, b)) return "- " + std::string(trim_ws_start(t.substr(b.size())));
    for (std::string_view m : kMarkupOpeners) {
      if (starts(t, m) && starts(t.substr(m.size()), b)) {
        return "- " + std::string(m) + std::string(trim_ws_start(t.substr(m.size() + b.size())));
      }
    }
  }
  return std::string(t);
}

bool is_caption(std::string_view text) {
  const std::string_view t = trim_ws(text);
  for (std::string_view p : kCaptionPrefixes) {
    if (starts(t, p)) return !(p.back() == ' ' && label_runs_on_as_prose(t.substr(p.size())));
  }
  const std::string l = fonts::text::to_lower(t);
  const std::string_view lv = l;
  for (std::string_view w : {std::string_view("figure "), std::string_view("table ")}) {
    if (starts(lv, w) && caption_number_follows(lv.substr(w.size())))
      return !label_runs_on_as_prose(t.substr(w.size()));
  }
  return starts(lv, "source:");
}

bool is_character_rule(std::string_view text) {
  std::size_t n = 0;
  for (char32_t c : fonts::text::decode_utf8(text)) {
    if (c == ' ') continue;
    if (c != '_' && c != '-' && c != U'\u2013' && c != U'\u2014' && c != '=') return false;
    ++n;
  }
  return n >= kMinRuleChars;
}

bool is_monospace_font(std::string_view font_name) {
  const std::string l = fonts::text::to_lower(font_name);
  if (l.find("monotype") != std::string::npos) return false;
  return std::any_of(kMonospaceWords.begin(), kMonospaceWords.end(),
                     [&](std::string_view w) { return l.find(w) != std::string::npos; });
}

namespace {

// Characters of a text and of those set in a fixed-pitch face, counted item
// by item; a CJK character ends the count.
struct FixedPitchCount {
  std::uint64_t total = 0, fixed = 0;
  bool cjk = false;
  void add(const common::TextItem& item) {
    total += item.text.size();
    if (item.monospace == common::kFixedPitch) fixed += item.text.size();
    for (const char32_t c : fonts::text::decode_utf8(item.text))
      if (fonts::text_utils::is_cjk_char(c)) cjk = true;
  }
  bool sets_code_apart() const { return !cjk && total > 0 && kFixedBodyShareDen * fixed < kFixedBodyShareNum * total; }
};

// Characters of the item and those of them that read as code.
struct CodeCount {
  std::uint64_t total = 0, mono = 0;
  void add(const common::TextItem& item, bool fixed_pitch_marks_code) {
    const std::string_view t = trim_ws(item.text);
    const std::uint64_t n = fonts::text::char_count(t);
    total += n;
    if (item.underline || item.kind == common::TextItemKind::Link) return;
    if (t.find("://") != std::string_view::npos) return;
    // A face known by name, or one whose font says or whose widths show it
    // is fixed-pitch (TeX's CMTT, a subset under a made-up name).
    const bool fixed = is_monospace_font(item.font) || (fixed_pitch_marks_code && item.monospace == common::kFixedPitch);
    if (fixed && !starts(t, "www.")) mono += n;
  }
  bool is_code() const { return total > 0 && kCodeShareDen * mono >= kCodeShareNum * total; }
};

}  // namespace

bool fixed_pitch_sets_code_apart(const std::vector<layout::TextLine>& lines) {
  FixedPitchCount count;
  for (const auto& l : lines)
    for (const auto& item : l.items) {
      count.add(item);
      if (count.cjk) return false;
    }
  return count.sets_code_apart();
}

bool fixed_pitch_sets_code_apart_among(const std::vector<common::TextItem>& items) {
  FixedPitchCount count;
  for (const auto& item : items) {
    count.add(item);
    if (count.cjk) return false;
  }
  return count.sets_code_apart();
}

bool is_code_line(const layout::TextLine& line, bool fixed_pitch_marks_code) {
  CodeCount count;
  for (const auto& item : line.items) count.add(item, fixed_pitch_marks_code);
  return count.is_code();
}

bool is_code_text(const std::vector<common::TextItem>& items, const std::vector<std::size_t>& indices,
                  bool fixed_pitch_marks_code) {
  CodeCount count;
  for (const std::size_t i : indices)
    if (i < items.size()) count.add(items[i], fixed_pitch_marks_code);
  return count.is_code();
}

}  // namespace folioscan::markdown::classify

namespace folioscan::markdown::convert {

void flush_code_block(std::string& out, std::string& pending) {
  const std::string_view t = fonts::text_utils::trim_ws(pending);
  const std::size_t n = fonts::text::char_count(t);
  if (n >= classify::kMinFencedChars) {
    const std::string fence(std::max(classify::kMinFence, classify::longest_backquote_run(pending) + 1), '`');
    out += fence;
    out += '\n';
    out += pending;
    out += fence;
    out += '\n';
  } else if (n > 0) {
    out += t;
    out += "\n\n";
  }
  pending.clear();
}

}  // namespace folioscan::markdown::convert

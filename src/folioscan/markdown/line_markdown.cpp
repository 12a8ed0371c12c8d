#include "folioscan/markdown/line_markdown.h"

#include <cmath>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/text_escape.h"
#include "folioscan/tables/cell_text.h"

namespace folioscan::markdown {
namespace {

namespace chars = extractor::chars;
using common::TextItem;

// A baseline shift counts only above this many units, and only between
// sizes that differ by more than this ratio.
constexpr float kShiftMinDy = 1.0f;
constexpr float kShiftSizeRatio = 0.85f;
// Across a baseline shift the white alone tells words apart: a note marker
// between two words ("measure¹ weak", "2014² distribution") or a subscript
// before the next word ("CO₂ emissions") stands a word space from it, a
// script on its own word a hair's breadth. As the gap of two raised items,
// in shares of the larger size.
constexpr float kShiftWordGap = 0.12f;

// Between fixed-pitch items a gap of this share of a character's advance
// is a space: the face sets one a whole advance wide, and kerning none.
constexpr float kFixedPitchSpaceShare = 0.5f;
// A dash alone at a line's start, this many of its sizes clear of the word
// after it, is a list's marker, not a hyphen that joins.
constexpr float kDashMarkerGap = 0.25f;

bool ends_with(std::string_view s, char c) { return !s.empty() && s.back() == c; }
bool starts_with(std::string_view s, char c) { return !s.empty() && s.front() == c; }

bool baseline_shift(const TextItem& prev, const TextItem& cur) {
  if (!(std::fabs(prev.y - cur.y) > kShiftMinDy)) return false;
  return prev.font_size / cur.font_size < kShiftSizeRatio || cur.font_size / prev.font_size < kShiftSizeRatio;
}

bool word_gap_across_shift(const TextItem& prev, const TextItem& cur) {
  const float gap = cur.x - (prev.x + extractor::effective_item_width(prev));
  return gap >= kShiftWordGap * std::fmax(prev.font_size, cur.font_size);
}

// The four runs of styled mode, opened and closed in a fixed order so that
// markers nest: underline, strike, bold, italic open; the reverse closes.
struct Runs {
  bool italic = false, bold = false, underline = false, strike = false;
};

void close_unwanted(std::string& out, Runs& open, const Runs& want) {
  if (open.italic && !want.italic) out += "*", open.italic = false;
  if (open.bold && !want.bold) out += "**", open.bold = false;
  if (open.underline && !want.underline) out += "</u>", open.underline = false;
  if (open.strike && !want.strike) out += "</s>", open.strike = false;
}

void open_wanted(std::string& out, Runs& open, const Runs& want) {
  if (want.underline && !open.underline) out += "<u>", open.underline = true;
  if (want.strike && !open.strike) out += "<s>", open.strike = true;
  if (want.bold && !open.bold) out += "**", open.bold = true;
  if (want.italic && !open.italic) out += "*", open.italic = true;
}

// The character that follows an item's text in the line, as far as the
// escaping needs it: the next item's first when it may stand glued to it (a
// link target or label after a bracket), else a space, which the items of a
// line mostly have between them.
char char_after_item(const layout::TextLine& line, std::size_t i) {
  if (i + 1 >= line.items.size()) return '\0';
  const std::string& next = line.items[i + 1].text;
  const char c = next.empty() ? ' ' : next.front();
  return c == '(' || c == '[' || c == ':' ? c : ' ';
}

std::string plain_line(const layout::TextLine& line) {
  std::string out;
  for (std::size_t i = 0; i < line.items.size(); ++i) {
    const TextItem& it = line.items[i];
    if (i > 0) {
      const TextItem& prev = line.items[i - 1];
      if (items_need_space(prev, it, out, line.word_gap_ratio)) out += ' ';
      if (tables::is_fraction_pair(prev, it)) out += '/';
    }
    tables::push_script_wrapped_text(out, it, it.text);
  }
  return out;
}

std::string styled_line(const layout::TextLine& line, bool bold, bool italic, bool decorations) {
  std::string out;
  Runs open;
  for (std::size_t i = 0; i < line.items.size(); ++i) {
    const TextItem& it = line.items[i];
    const std::string_view text = chars::trim(it.text);
    if (text.empty()) continue;
    bool space = false;
    if (i > 0 && !out.empty()) {
      space = items_need_space(line.items[i - 1], it, out, line.word_gap_ratio);
      if (!space && starts_with(it.text, ' ') && !ends_with(out, ' ')) space = true;
    }
    Runs want;
    want.strike = decorations && it.strikethrough;
    want.underline = decorations && it.underline && !it.strikethrough;
    want.bold = bold && it.bold && !want.underline && !want.strike;
    want.italic = italic && it.italic && !want.underline && !want.strike;
    // Punctuation alone opens no emphasis: the math-italic full stop between
    // the digits of a typeset "0.6" would read "0*.*6".
    if ((want.bold || want.italic) && !has_alnum(text)) {
      want.bold = want.bold && open.bold;
      want.italic = want.italic && open.italic;
    }
    // A raised or lowered item rides inside the current runs; a decoration it
    // needs and the runs lack becomes a wrapping of its own.
    const char* wrap_open = nullptr;
    const char* wrap_close = nullptr;
    if (it.rise != 0) {
      want.bold = open.bold;
      want.italic = open.italic;
      if (want.strike && !open.strike) {
        wrap_open = "<s>", wrap_close = "</s>";
      } else if (want.underline && !open.underline && !open.strike) {
        wrap_open = "<u>", wrap_close = "</u>";
      }
      want.underline = open.underline;
      want.strike = open.strike;
    }
    close_unwanted(out, open, want);
    if (space) out += ' ';
    open_wanted(out, open, want);
    if (i > 0 && tables::is_fraction_pair(line.items[i - 1], it)) out += '/';
    if (wrap_open) out += wrap_open;
    tables::push_script_wrapped_text(out, it,
                                     escape_markdown_text(text, out.empty() ? '\0' : out.back(), char_after_item(line, i)));
    if (wrap_close) out += wrap_close;
  }
  close_unwanted(out, open, Runs{});
  return out;
}

}  // namespace

bool items_need_space(const TextItem& prev, const TextItem& cur, std::string_view so_far, float word_gap_factor) {
  const bool after_hyphen = ends_with(so_far, '-');
  const bool lone_hyphen = chars::trim(cur.text) == "-";
  const bool leading_hyphen = starts_with(cur.text, '-');
  const bool spaced = ends_with(so_far, ' ') || starts_with(cur.text, ' ');
  // Between items of a fixed-pitch face a white of a character's width is
  // a space whatever stands beside it: code keeps its own spacing
  // ("EMPLOYEES . TAX_ID", "f(x) -> y").
  if (!spaced && prev.monospace == common::kFixedPitch && cur.monospace == common::kFixedPitch &&
      !baseline_shift(prev, cur)) {
    const auto chars_in = fonts::text::char_count(prev.text);
    if (chars_in > 0 && prev.width > 0 &&
        cur.x - (prev.x + prev.width) >= kFixedPitchSpaceShare * prev.width / static_cast<float>(chars_in))
      return true;
  }
  const int verdict = tables::script_items_need_space(prev, cur, so_far, cur.text);
  if (verdict != 2) return verdict == 1;
  const std::string_view head = chars::trim(so_far);
  if ((head == "-" || head == "\u2013") && !spaced &&
      cur.x - (prev.x + extractor::effective_item_width(prev)) >= kDashMarkerGap * prev.font_size)
    return true;
  if (after_hyphen || lone_hyphen || leading_hyphen) return false;
  if (baseline_shift(prev, cur)) return !spaced && word_gap_across_shift(prev, cur);
  if (extractor::joins_without_space(prev, cur, word_gap_factor)) return false;
  return !spaced;
}

bool has_alnum(std::string_view text) {
  // Every line's items pass here: ASCII answers without decoding.
  bool wide = false;
  for (const char b : text) {
    const auto c = static_cast<unsigned char>(b);
    if (c >= 0x80) {
      wide = true;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      return true;
    }
  }
  if (!wide) return false;
  for (const char32_t c : fonts::text::decode_utf8(text))
    if (c > 0xA9 && (fonts::text::is_letter(c) || fonts::text::is_numeric(c))) return true;
  return false;
}

std::string line_markdown_with_styles(const layout::TextLine& line, bool bold, bool italic,
                                      bool decorations) {
  if (!bold && !italic && !decorations) return plain_line(line);
  return styled_line(line, bold, italic, decorations);
}

}  // namespace folioscan::markdown

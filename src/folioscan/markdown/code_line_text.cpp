/*
 * Turns the white measured between and before a listing line's items into counts of character
 * advances, so that its spacing survives as plain spaces. The advance comes from one function and
 * is passed to the others, which hold no state; text and indent counts share one rounding and cap.
 */
#include "folioscan/markdown/code_line_text.h"

#include <cmath>
#include <string_view>

#include "folioscan/fonts/utf8.h"

namespace folioscan::markdown {
namespace {

// Lines wider than this many advances are no code a reader lines up: the
// counted white is capped there.
constexpr float kMaxCountedAdvances = 200.0f;

std::size_t leading_spaces(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] == ' ') ++n;
  return n;
}

std::size_t trailing_spaces(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[s.size() - 1 - n] == ' ') ++n;
  return n;
}

std::size_t advances_in(float white, float advance) {
  // Written as negations so that NaN also yields 0, as does the negative white of overlapping
  // items.
  if (!(advance > 0) || !(white > 0)) return 0;
  // Capping before rounding keeps a huge quotient within lround's range; white 15 at advance 6 is
  // 2.5, giving 3 spaces.
  return static_cast<std::size_t>(std::lround(std::fmin(white / advance, kMaxCountedAdvances)));
}

}  // namespace

float code_line_advance(const layout::TextLine& line) {
  float best = 0, size = 0;
  std::size_t longest = 0;
  for (const auto& item : line.items) {
    if (size == 0 && item.font_size > 0) size = item.font_size;
    const std::size_t n = fonts::text::char_count(item.text);
    // A count above `longest` is never zero, so the division holds; among equally long items the
    // first wins.
    if (n > longest && item.width > 0) longest = n, best = item.width / static_cast<float>(n);
  }
  return best > 0 ? best : kCodeAdvanceEm * size;
}

std::string code_line_text(const layout::TextLine& line, float advance) {
  std::string out;
  const common::TextItem* prev = nullptr;
  for (const auto& item : line.items) {
    const std::string_view text = item.text;
    const std::size_t lead = leading_spaces(text);
    // A blank item does not become `prev`, so its width stays part of the measured gap.
    if (lead == text.size()) continue;
    const std::string_view glyphs = text.substr(lead, text.size() - lead - trailing_spaces(text));
    if (prev) {
      // From the end of the last glyph before to the first glyph here.
      const float end = prev->x + prev->width - advance * static_cast<float>(trailing_spaces(prev->text));
      // At advance 6, "a " at 0 with width 12 ends at 6; " b" at 18 starts at 24, giving 3 spaces.
      out.append(advances_in(item.x + advance * static_cast<float>(lead) - end, advance), ' ');
    }
    out += glyphs;
    prev = &item;
  }
  return out;
}

float code_line_start(const layout::TextLine& line, float advance) {
  for (const auto& item : line.items) {
    const std::size_t lead = leading_spaces(item.text);
    if (lead < item.text.size()) return item.x + advance * static_cast<float>(lead);
  }
  return line.items.empty() ? 0.0f : line.items.front().x;
}

std::size_t code_indent(float x, float origin, float advance) { return advances_in(x - origin, advance); }

}  // namespace folioscan::markdown

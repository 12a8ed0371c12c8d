#include "folioscan/markdown/convert/picture_labels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/convert/line_facts.h"

namespace folioscan::markdown::convert {
namespace {

namespace chars = extractor::chars;

// Items of one row differ in y by less than this share of their size.
constexpr float kRowShare = 0.3f;
// A label is a few words, well short of the measure.
constexpr std::size_t kMaxLabelWords = 10;
constexpr float kMaxLabelShare = 0.7f;
// The text's measure is read off this many lines below the label.
constexpr std::size_t kMeasureLines = 3;

std::size_t letters_in(std::string_view text) {
  std::size_t n = 0;
  for (const char32_t c : chars::to_u32(text)) n += fonts::text::is_letter(c);
  return n;
}

struct Measure {
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
};

float rightmost_edge(const layout::TextLine& line) {
  float right = -std::numeric_limits<float>::infinity();
  for (const auto& it : line.items) right = std::max(right, it.x + std::max(it.width, 0.0f));
  return right;
}

}  // namespace

bool labels_side_by_side(const layout::TextLine& line) {
  for (std::size_t i = 1; i < line.items.size(); ++i) {
    const auto& a = line.items[i - 1];
    const auto& b = line.items[i];
    const float size = std::max(a.font_size, b.font_size);
    if (!(size > 0) || !(std::fabs(a.y - b.y) < kRowShare * size)) continue;
    if (!(b.x - (a.x + std::max(a.width, 0.0f)) >= kSideLabelGapSizes * size)) continue;
    // Everything before the white is the first run.
    std::string first;
    for (std::size_t k = 0; k < i; ++k) first += line.items[k].text;
    const std::string_view run = chars::trim(first);
    const bool numbered = heading::roman_numeral_value(run).has_value() || letters_in(run) < 2 ||
                          std::any_of(run.begin(), run.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!numbered && letters_in(b.text) >= 2) return true;
  }
  return false;
}

heading::LineIndexSet centred_picture_labels(const std::vector<layout::TextLine>& lines,
                                             const std::vector<std::string>& texts, float base,
                                             const PageBlocks& tables) {
  heading::LineIndexSet out;
  if (!(base > 0)) return out;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto& l = lines[i];
    const auto& above = lines[i - 1];
    if (l.items.empty() || above.page != l.page || !(above.y - l.y >= kPictureGapSizes * base)) continue;
    if (letters_in(texts[i]) < 2 || word_count(texts[i]) > kMaxLabelWords) continue;
    if (const auto t = tables.find(l.page); t != tables.end() &&
        std::any_of(t->second.begin(), t->second.end(),
                    [&](const PlacedBlock& b) { return b.y > l.y && b.y < above.y; }))
      continue;
    // The measure is the text's below the label, in its column: a head at
    // the top of a middle column stands centred on the page, not on its lines.
    // A label at the page's foot takes the measure of the text above the picture.
    Measure m;
    const auto widen = [&](const layout::TextLine& t) {
      m.left = std::min(m.left, line_left(t));
      m.right = std::max(m.right, rightmost_edge(t));
    };
    for (std::size_t k = i + 1; k < lines.size() && k <= i + kMeasureLines; ++k) {
      if (lines[k].page != l.page || lines[k].items.empty() || !(lines[k].y < l.y)) break;
      widen(lines[k]);
    }
    const bool text_below = m.right > m.left;
    for (std::size_t k = i; !text_below && k > 0 && k + kMeasureLines > i; --k) {
      if (lines[k - 1].page != l.page || lines[k - 1].items.empty() || !(lines[k - 1].y > l.y)) break;
      widen(lines[k - 1]);
    }
    const float width = m.right - m.left;
    const float left = line_left(l), right = rightmost_edge(l);
    if (!(width > 0) || right - left > kMaxLabelShare * width) continue;
    const bool centred = std::fabs((left + right) / 2 - (m.left + m.right) / 2) <= kCentredShare * width &&
                         left - m.left >= kCentredIndentSizes * base;
    if (centred) out.insert(i);
  }
  return out;
}

}  // namespace folioscan::markdown::convert

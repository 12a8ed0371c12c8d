// Tests of one line of a column.
#include "folioscan/layout/column_line_tests.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/layout/item_measures.h"

namespace folioscan::layout {
namespace {

constexpr float kFullLineShare = 0.6f;
// Prose lines: this share of their characters letters.
constexpr float kMinProseLetterShare = 0.6f;
// Lines of fewer letters (a formula's limits) are not counted as a short
// column's lines.
constexpr std::size_t kMinWordLineLetters = 3;

}  // namespace

std::pair<float, float> line_span(const TextLine& l) {
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  for (const auto& it : l.items) {
    lo = std::fmin(lo, it.x);
    hi = std::fmax(hi, item_right(it));
  }
  return {lo, hi};
}

bool line_is_full(const TextLine& l, float width) {
  if (l.items.empty()) return false;
  const auto [lo, hi] = line_span(l);
  return hi - lo >= kFullLineShare * std::max(width, 1.0f);
}

bool is_prose_line(const TextLine& l, float width) {
  if (!line_is_full(l, width)) return false;
  WordCounts counts;
  for (const auto& it : l.items) counts.add(it.text);
  return counts.wordy(kMinProseLineWords, kMinProseLetterShare);
}

bool holds_words(const TextLine& l) {
  std::size_t letters = 0;
  for (const auto& it : l.items)
    for (char32_t c : extractor::chars::to_u32(it.text)) letters += extractor::chars::is_letter(c);
  return letters >= kMinWordLineLetters;
}

bool is_word_line(const TextLine& l) {
  WordCounts counts;
  for (const auto& it : l.items) counts.add(it.text);
  return counts.words >= kMinProseLineWords && holds_words(l);
}

float line_type_size(const TextLine& l) {
  float size = 0;
  for (const auto& it : l.items) size = std::fmax(size, it.font_size);
  return size;
}

}  // namespace folioscan::layout

// Word gaps of shown text: the threshold above which glyph spacing is a word
// space, the respacing of short strings spread by Tc or Tw instead of space
// glyphs, and the letter-spacing test of "TJ" arrays. All distances are in
// thousandths of the font size (the unit of "TJ" numbers) unless stated.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/extractor/content_object.h"
#include "folioscan/extractor/matrix.h"
#include "folioscan/fonts/font_metrics.h"

namespace folioscan::extractor::word_gaps {

// Decodes the bytes of one code (or of one glyph string) to text, or none.
using DecodeCodes = std::function<std::optional<std::string>(std::string_view)>;

struct RespacedRun {
  std::string text;
  std::size_t item_index = 0;
  float origin_x = 0, origin_y = 0;
  float baseline_dx = 0, baseline_dy = 0;
  float trailing_gap = 0;
  float font_size = 0;
};

float word_gap_threshold(const fonts::FontMetrics* widths);
// The gap above which shown text parts into separate items.
float item_split_threshold(const fonts::FontMetrics* widths);

// A stretch of a shown string between spaces widened past the item-splitting
// gap: bytes [begin, end) and the advances (text space, unscaled by Th) where
// its first glyph starts and its last one ends.
struct ShownSegment {
  std::size_t begin = 0, end = 0;
  float start = 0, glyph_end = 0;
};

// The stretches of ink in a one-byte string whose word spacing alone exceeds
// both the item-splitting gap and the stretch of a justified line, each without the spaces before it (the last keeps
// its trailing spaces as bytes but not in `glyph_end`); none when the spacing
// is narrower. A string of spaces only has no stretch.
std::optional<std::vector<ShownSegment>> split_at_wide_spaces(std::string_view bytes,
                                                              const fonts::FontMetrics& widths, float font_size,
                                                              float char_spacing, float word_spacing);
// Whether a widened space stands before, between or after the stretches.
bool has_wide_space(std::string_view bytes, const std::vector<ShownSegment>& segments);

std::optional<std::pair<std::string, float>> respace_spaced_string(std::string_view bytes,
                                                                   const fonts::FontMetrics* widths, float font_size,
                                                                   float char_spacing, float word_spacing,
                                                                   float threshold, const DecodeCodes& decode,
                                                                   std::string_view run_text);

// The run of the item just pushed (items_count - 1), placed at the text
// matrix moved `shift` along the baseline.
std::optional<RespacedRun> respace_shown_run(std::string_view bytes, std::size_t items_count,
                                             std::string_view run_text, const fonts::FontMetrics* widths,
                                             float font_size, float char_spacing, float word_spacing,
                                             const Matrix& tm, const Matrix& ctm, float horizontal_scaling,
                                             float shift, const DecodeCodes& decode);


std::optional<float> tj_letter_spacing(const std::vector<ContentObject>& array, const fonts::FontMetrics* widths,
                                       float threshold, const DecodeCodes& decode);

bool is_caps_digits_or_cjk(std::string_view text);
bool space_allowed_between(std::optional<char32_t> prev, std::optional<char32_t> next);
// The pending run applies when the new string's origin `p` lies behind the
// run's end by its trailing gap; then the run's text is the one to keep.
bool run_gap_matches(const RespacedRun& run, float px, float py);
bool width_matches_advance(const ContentObject& element, float gap, float font_size);

// Whether a glyph drawn without text between the texts `before` and `after`
// stretches a word of a joining script (a kashida) rather than spacing two
// words: the letters on both sides of it join (Arabic, Syriac, N'Ko,
// Mongolian and the like, a tatweel included). The stretch is ink inside the
// word, so the word is not cut there.
bool joins_across_stretch(std::string_view before, std::string_view after);

}  // namespace folioscan::extractor::word_gaps

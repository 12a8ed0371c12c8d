// Font widths of one resource set: per font the glyph widths, default and
// space widths, width scale, writing mode and code size; the standard-14
// fallback for simple fonts without /Widths; and a shown string's advance.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folioscan/fonts/font_program_cache.h"
#include "folioscan/pdf/document.h"

namespace folioscan::fonts {

struct FontMetrics {
  std::map<std::uint16_t, std::uint16_t> widths;
  // For a one-byte font, the width of every code 0-255 (`default_width`
  // where `widths` has none), filled by `index_byte_widths` once `widths` is
  // final; a string's advance then costs no map search per byte. Empty, the
  // map is read.
  std::vector<std::uint16_t> byte_widths;
  float width_scale = 0.001f;
  std::uint16_t default_width = 0;
  std::uint16_t space_width = 250;
  std::uint8_t writing_mode = 0;
  bool two_byte = false;
};

// W arrays stop after this many widths.
inline constexpr std::uint32_t kMaxCidWidths = 65536;

using MetricsTable = std::unordered_map<std::string, FontMetrics>;

// `cache` is the document's program cache (the standard-14 fallback reads
// embedded programs for glyph-index names and built-in encodings).
MetricsTable load_font_metrics(const pdf::FontMap& fonts, FontProgramCache& cache);
// The same with a cache of its own.
MetricsTable load_font_metrics(const pdf::FontMap& fonts);
std::optional<FontMetrics> simple_font_metrics(const pdf::Object& font);
std::optional<FontMetrics> cid_font_metrics(const pdf::Object& font);
// The same through the document's cache, for a font held by reference.
std::shared_ptr<const FontMetrics> cached_cid_font_metrics(const pdf::Object& font, FontProgramCache& cache);
std::optional<FontMetrics> standard14_fallback_metrics(const pdf::Object& font, FontProgramCache& cache);
bool is_zero_width_run(std::string_view bytes, const FontMetrics* metrics);
// Fills `byte_widths` from `widths` for a one-byte font.
void index_byte_widths(FontMetrics& m);
// word spacing x spaces + (char spacing x codes + size x (sum of widths x scale)).
float string_advance_width(std::string_view bytes, const FontMetrics& m, float font_size,
                           float char_spacing, float word_spacing);

}  // namespace folioscan::fonts

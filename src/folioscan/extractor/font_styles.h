// The style words of a resource set's fonts, by resource name: weight,
// italic, bold, pitch and the rank of the bold evidence as the font services
// read them from the font's descriptor, program and name; whether the font is
// an outline font (the ones stroke emboldening is tested for); and the size
// factor of a Type3 font whose glyph boxes are far from one text unit high.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "folioscan/fonts/font_metrics.h"
#include "folioscan/fonts/font_program_cache.h"
#include "folioscan/pdf/document.h"

namespace folioscan::extractor {

// Evidence ranks beyond the font services' own (smaller is stronger).
inline constexpr std::uint8_t kBoldFromWeightRule = 2;
inline constexpr std::uint8_t kBoldFromStroke = 3;
inline constexpr std::uint8_t kBoldFromWidths = 4;

struct FontStyle {
  std::optional<std::uint16_t> weight;
  bool italic = false;
  bool bold = false;
  std::uint8_t monospace = common::kPitchUndetermined;
  std::uint8_t bold_evidence = common::kNoBoldEvidence;
  bool outline = false;  // TrueType, MMType1, Type0 or Type1
  std::optional<float> type3_scale;
};

using FontStyleTable = std::map<std::string, FontStyle, std::less<>>;

// `programs` is the document's cache of what embedded programs say.
FontStyleTable font_styles(const pdf::FontMap& fonts, const fonts::MetricsTable& metrics,
                           fonts::FontProgramCache& programs);

// The Type3 fonts of the set that are another's bold: over the codes both
// set, their widths a bold face's margin wider nearly code for code.
std::set<std::string> type3_bold_by_widths(const pdf::FontMap& fonts, const fonts::MetricsTable& metrics);

// 2 when no code has a width; 1 when the non-zero widths are all equal (within
// 0.2 %) over at least 12 codes; 2 for fewer; 0 otherwise.
std::uint8_t glyph_code_spread_class(const fonts::FontMetrics& metrics);

}  // namespace folioscan::extractor

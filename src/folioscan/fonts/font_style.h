// Per-font style (weight, italic, bold, pitch) from the font's name, its
// descriptor and its embedded program, with the program part cached for the
// document; and the per-resource-set tables of Type0 flags, Type3 size
// factors and flipped Type3 fonts.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "folioscan/fonts/font_program_cache.h"
#include "folioscan/pdf/document.h"

namespace folioscan::fonts {

// Font descriptor flag bits.
inline constexpr std::int64_t kFlagFixedPitch = 1;
inline constexpr std::int64_t kFlagSymbolic = 4;
inline constexpr std::int64_t kFlagItalic = 64;
inline constexpr std::int64_t kFlagForceBold = 0x40000;
// |ItalicAngle| from which a descriptor counts as italic.
inline constexpr double kItalicAngleMin = 4.0;
// Type3 glyph boxes whose text-space height lies inside this band need no
// size correction.
inline constexpr float kType3FactorMin = 0.25f;
inline constexpr float kType3FactorMax = 4.0f;

// The style an embedded program states itself; the neutral style when the
// reference is no stream or the bytes parse as nothing known.
FontStyle program_style(const pdf::Object& program_reference, folioscan::fonts::ProgramBytes* memo = nullptr);
FontStyle font_style_info(const pdf::Object& font, FontProgramCache& cache);
// Merges the bold and italic words of a font name into a style.
FontStyle style_flags_from_name(FontStyle style, std::string_view font_name);

std::unordered_map<std::string, bool> collect_type0_flags(const pdf::FontMap& fonts);
std::unordered_map<std::string, float> type3_size_factors(const pdf::FontMap& fonts);
std::set<std::string> flipped_type3_fonts(const pdf::FontMap& fonts);

}  // namespace folioscan::fonts

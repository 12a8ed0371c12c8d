// Questions about simple fonts that only the embedded program answers: the
// texts behind glyph-index names of a Differences array (g17, cid301), and
// the one-byte codes of a symbolic TrueType font whose glyphs are blank but
// advance. Both are cached per program in the FontProgramCache.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/fonts/cid_cmaps.h"
#include "folioscan/fonts/font_face.h"
#include "folioscan/fonts/font_program_cache.h"

namespace folioscan::fonts {

// One readable font of a program stream: an sfnt face with its reverse cmap,
// or a bare CFF font (empty reverse cmap).
struct ProgramEntry {
  folioscan::fonts::FontFace face;
  fonts::tounicode::ReverseCmap reverse_cmap;
};

// The faces of a program in face order (every face of a collection that
// parses), else the bytes as a bare CFF font; empty when nothing parses.
std::vector<ProgramEntry> program_entries(std::string_view bytes);

std::optional<std::uint32_t> entry_glyph_by_name(const ProgramEntry& e, std::string_view name);
std::optional<std::uint32_t> entry_glyph_by_cid(const ProgramEntry& e, std::uint16_t cid);
std::optional<std::string> entry_glyph_text(const ProgramEntry& e, std::uint32_t glyph);
std::optional<std::string> resolve_program_glyph_name(const std::vector<ProgramEntry>& entries,
                                                      std::string_view name);
std::map<std::uint8_t, std::string> collect_program_codes(
    const std::vector<std::pair<std::uint8_t, std::string>>& pairs, const GlyphNameTexts& texts);

std::map<std::uint8_t, std::string> program_glyph_codes(
    const pdf::Object& font, const std::vector<std::pair<std::uint8_t, std::string>>& gid_glyphs,
    FontProgramCache& cache);
std::set<std::uint8_t> blank_glyph_codes(const pdf::Object& font, FontProgramCache& cache);

}  // namespace folioscan::fonts

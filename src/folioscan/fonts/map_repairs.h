// Repairs of parsed ToUnicode maps (glyph-keyed maps, subset renumbering,
// control-only codes) and the fallback maps a font's own program or character
// collection gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "folioscan/fonts/cmap.h"
#include "folioscan/fonts/program_bytes.h"
#include "folioscan/pdf/object.h"

namespace folioscan::fonts {
class FontFace;
}

namespace folioscan::fonts::tounicode {

// Bytes read for the renumbering decision at most.
inline constexpr std::size_t kRenumberProgramLimit = 8388608;

// The per-selection context: the font, and its program bytes and fallback map,
// each computed at most once, on first need.
class FontProgramContext {
 public:
  // `programs`, when given, keeps the decoded program for the later reads
  // of the same document.
  explicit FontProgramContext(pdf::Object font, fonts::ProgramBytes* programs = nullptr)
      : font_(std::move(font)), programs_(programs) {}
  const pdf::Object& font() const { return font_; }
  const std::optional<std::string>& program_bytes();
  // The limited read of the renumbering decision; leaves the bytes uncomputed
  // when it gives nothing.
  const std::optional<std::string>& program_bytes_limited(std::size_t limit);
  const std::optional<CMap>& fallback_map();

 private:
  pdf::Object font_;
  fonts::ProgramBytes* programs_ = nullptr;
  bool bytes_done_ = false;
  std::optional<std::string> bytes_;
  bool fallback_done_ = false;
  std::optional<CMap> fallback_;
};

enum class CidWidthKind { NotCovered, NotANumber, Width };
struct CidWidth {
  CidWidthKind kind = CidWidthKind::NotCovered;
  double width = 0;
};
CidWidth cid_width_from_w(const pdf::Object& cid_font, std::uint16_t cid);

std::optional<CMap> repair_with_cid_to_gid_map(const CMap& by_glyph, const std::vector<std::uint16_t>& table);
std::optional<CMap> repair_glyph_keyed_map(const CMap& parsed, const pdf::Object& font,
                                           std::uint32_t object_number, FontProgramContext& ctx);
// CID -> glyph of a CID-keyed CFF program's charset, for the glyphs `start`
// to `end` (excluded); of glyphs that share a CID the highest is kept. Empty
// for a name-keyed program.
std::unordered_map<std::uint32_t, std::uint32_t> collect_cid_glyph_map(const fonts::FontFace& face,
                                                                      std::uint32_t start, std::uint32_t end);
// (code, " ") for the codes whose embedded-program glyph is blank but
// advances; empty when the program has no outlines at all.
std::vector<std::pair<std::uint16_t, std::string>> blank_glyph_space_codes(
    const pdf::Object& font, FontProgramContext& ctx, const std::vector<std::uint16_t>& codes);
void repair_control_only_codes(CMap& map, const pdf::Object& font, const CMap* tertiary,
                               FontProgramContext& ctx, bool fallback_consulted,
                               bool repair_from_program);

enum class Decision { Yes, No, Undecided };
Decision program_reads_codes_as_written(const std::optional<std::string>& program, const CMap& parsed,
                                        const CMap& renumbered);

std::optional<CMap> font_fallback_char_map(const pdf::Object& font,
                                           const std::optional<std::string>& program);
std::optional<CMap> type0_fallback_char_map(const pdf::Object& font);
std::optional<CMap> simple_font_fallback_char_map(const pdf::Object& font);

}  // namespace folioscan::fonts::tounicode

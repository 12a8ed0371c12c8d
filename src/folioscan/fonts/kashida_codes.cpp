// Kashida glyphs by name or shape, and their codes mapped to no text.
#include "folioscan/fonts/kashida_codes.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "folioscan/fonts/cid_cmaps.h"
#include "folioscan/fonts/font_face.h"
#include "folioscan/fonts/font_log.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::tounicode {
namespace {

// The bar is at most this share of an em high, its foot this close to the
// baseline, and it is at least this many times as wide as high.
constexpr double kMaxBarHeight = 0.15;
constexpr double kMaxFootOffset = 0.05;
constexpr double kMinBarAspect = 1.5;

// Font tables are big-endian. The caller must have checked that at + 1 lies inside the bytes; the
// two readers below rely on the same.
std::uint32_t be16(std::string_view b, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 8) |
         static_cast<unsigned char>(b[at + 1]);
}
// The step through a 16-bit signed type restores the sign: 0xFFFE reads as -2.
std::int32_t be16_signed(std::string_view b, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(be16(b, at)));
}
std::uint32_t be32(std::string_view b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }

bool arabic_letter_char(char32_t c) {
  return (c >= 0x0620 && c <= 0x064A) || (c >= 0x066E && c <= 0x06D3) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0x08A0 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

// Zero stands for a missing or short head table. is_kashida_shape refuses an em of zero, so such a
// face can match by glyph name alone.
std::uint32_t units_per_em(const FontFace& face) {
  const auto head = face.table_bytes("head");
  if (!head || head->size() < 54) return 0;
  return be16(*head, 18);
}

// The subtable a simple TrueType font's codes are read through, as the
// font's own cmap fallback reads them, and whether it is a symbol one.
const CmapSubtable* simple_font_subtable(const FontFace& face) {
  // The order of the pairs is the order of preference: a (1,0) subtable wins over a (3,0) one even
  // if the font lists it later.
  for (auto want : {std::pair<int, int>{1, 0}, {3, 0}, {3, 1}}) {
    for (const auto& t : face.cmaps())
      if (t.platform == want.first && t.encoding == want.second) return &t;
  }
  return nullptr;
}

}  // namespace

bool is_kashida_glyph_name(std::string_view name) {
  // Without a dot, find gives npos and substr keeps the whole name; "uni0640.alt" is cut to
  // "uni0640".
  const auto dot = name.find('.');
  const std::string_view stem = name.substr(0, dot);
  static constexpr std::array<std::string_view, 5> kNames = {"uni0640", "u0640", "tatweel", "kashida", "afii57440"};
  for (auto k : kNames)
    if (stem == k) return true;
  return false;
}

std::optional<GlyphBox> truetype_glyph_box(const FontFace& face, std::uint32_t glyph) {
  const auto head = face.table_bytes("head");
  const auto loca = face.table_bytes("loca");
  const auto glyf = face.table_bytes("glyf");
  if (!head || !loca || !glyf || head->size() < 54) return std::nullopt;
  // This head field chooses the loca format: zero for 16-bit entries, otherwise 32-bit ones.
  const bool long_offsets = be16_signed(*head, 50) != 0;
  const std::size_t step = long_offsets ? 4 : 2;
  const std::size_t at = static_cast<std::size_t>(glyph) * step;
  // Two neighbouring entries are needed, as a glyph ends where the next one starts. With short
  // offsets glyph 5 takes loca bytes 10 to 13.
  if (at + 2 * step > loca->size()) return std::nullopt;
  const auto offset = [&](std::size_t k) -> std::size_t {
    // Short entries hold half the byte offset, hence the doubling.
    return long_offsets ? be32(*loca, k) : 2 * static_cast<std::size_t>(be16(*loca, k));
  };
  const std::size_t start = offset(at), end = offset(at + step);
  // Equal offsets mark a glyph without outline. The 10 bytes are the glyph header: the contour
  // count and the four box values read below.
  if (end <= start || start + 10 > glyf->size()) return std::nullopt;
  GlyphBox box;
  box.contours = be16_signed(*glyf, start);
  box.x_min = be16_signed(*glyf, start + 2);
  box.y_min = be16_signed(*glyf, start + 4);
  box.x_max = be16_signed(*glyf, start + 6);
  box.y_max = be16_signed(*glyf, start + 8);
  return box;
}

// With an em of 1000 the bar may be 150 high and its foot 50 from the baseline. A box from y 0 to
// 60 needs a width of at least 90; one starting at y 230 fails whatever its width.
bool is_kashida_shape(const GlyphBox& box, std::uint32_t em) {
  if (box.contours != 1 || em == 0) return false;
  const double height = box.y_max - box.y_min, width = box.x_max - box.x_min;
  return height > 0 && height <= kMaxBarHeight * em && std::abs(box.y_min) <= kMaxFootOffset * em &&
         width >= kMinBarAspect * height;
}

// Counts the explicit entries and leaves the ranges aside. A tie or a map without letters gives
// false.
bool maps_arabic_letters(const CMap& map) {
  std::size_t arabic = 0, other = 0;
  for (const auto& [code, text] : map.code_texts) {
    for (char32_t c : fonts::text::decode_utf8(text)) {
      if (arabic_letter_char(c)) ++arabic;
      else if (fonts::text::is_letter(c)) ++other;
    }
  }
  return arabic > other;
}

std::vector<std::uint16_t> unmapped_kashida_codes(const CMap& map, const pdf::Object& font, FontProgramContext& ctx) {
  std::vector<std::uint16_t> codes;
  const auto sub = font_subtype(font);
  if (!sub || *sub == "Type0" || !maps_arabic_letters(map)) return codes;
  const auto& bytes = ctx.program_bytes();
  if (!bytes) return codes;
  auto face = FontFace::open(*bytes);
  if (!face || !face->is_sfnt()) return codes;
  const CmapSubtable* table = simple_font_subtable(*face);
  if (!table) return codes;
  // Symbol subtables are asked at 0xF000 plus the code, so code 0x41 is looked up as 0xF041.
  const bool symbol = table->platform == 3 && table->encoding == 0;
  const std::uint32_t em = units_per_em(*face);
  for (std::uint32_t c = 0; c < 256; ++c) {
    // Codes the map gives control characters are passed over too; just those with no mapping at
    // all are candidates.
    if (map.lookup(static_cast<std::uint16_t>(c)).kind != LookupKind::Unmapped) continue;
    const std::uint32_t g = face->glyph_of(*table, symbol ? 0xF000 + c : c);
    if (g == 0 || g >= face->glyph_count()) continue;
    const auto name = face->glyph_name(g);
    bool kashida = name && is_kashida_glyph_name(*name);
    // The outline is measured when the name does not settle it, so a glyph with no name or an
    // unrelated one can still qualify by shape.
    if (!kashida) {
      const auto box = truetype_glyph_box(*face, g);
      kashida = box && is_kashida_shape(*box, em);
    }
    if (kashida) codes.push_back(static_cast<std::uint16_t>(c));
  }
  return codes;
}

void map_kashida_codes(CMap& map, const pdf::Object& font, FontProgramContext& ctx) {
  // All codes are gathered before the first entry is written, so the letter count and the lookups
  // see the map unchanged.
  const auto codes = unmapped_kashida_codes(map, font, ctx);
  for (auto c : codes) map.code_texts[c] = "";
  if (!codes.empty())
    fonts::log::debug(fonts::log::tounicode(), "{} kashida code(s) the map leaves out read as no text", codes.size());
}

}  // namespace folioscan::fonts::tounicode

// Glyph-index names and blank glyphs read from embedded programs.
#include "folioscan/fonts/program_glyphs.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "folioscan/fonts/encodings.h"
#include "folioscan/fonts/font_log.h"
#include "folioscan/fonts/font_style.h"
#include "folioscan/fonts/glyph_names.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts {
namespace {

using folioscan::fonts::FontFace;

// Collections claiming more faces than this are read for this many.
constexpr std::uint32_t kMaxCollectionFaces = 256;
// Fewer examined glyphs than this are trusted without the no-outline check.
constexpr int kMinExaminedGlyphs = 3;

// Takes the first of `keys` whose value is an indirect reference and passes over direct values,
// because callers use the object id as their cache key.
std::optional<pdf::Object> program_reference(const pdf::Object& font, std::initializer_list<const char*> keys) {
  auto desc = font_descriptor(font);
  if (!desc) return std::nullopt;
  for (const char* key : keys) {
    if (auto v = desc->get(key); v && v->is_reference()) return *v;
  }
  return std::nullopt;
}

}  // namespace

// Opens the faces as sfnt fonts first and tries the bytes as a bare CFF font only when that gives
// nothing. A face that does not parse is skipped, so an entry's position may differ from its face
// number.
std::vector<ProgramEntry> program_entries(std::string_view bytes) {
  std::vector<ProgramEntry> out;
  std::uint32_t count = 1;
  if (bytes.size() >= 12 && bytes.substr(0, 4) == "ttcf") {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    // The count is a big-endian number at bytes 8 to 11, which the length check above guarantees:
    // 00 00 00 03 gives three faces.
    count = std::min((b(8) << 24) | (b(9) << 16) | (b(10) << 8) | b(11), kMaxCollectionFaces);
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    auto face = FontFace::open(bytes, static_cast<int>(i));
    if (!face || !face->is_sfnt()) continue;
    auto rev = fonts::tounicode::reverse_cmap_of_face(*face);
    out.push_back(ProgramEntry{std::move(*face), std::move(rev)});
  }
  if (out.empty()) {
    if (auto face = FontFace::open(bytes, 0); face && face->is_bare_cff()) {
      out.push_back(ProgramEntry{std::move(*face), {}});
    }
  }
  return out;
}

std::optional<std::uint32_t> entry_glyph_by_name(const ProgramEntry& e, std::string_view name) {
  return e.face.glyph_by_name(name);
}

// Walks the glyphs upwards, so of several glyphs with the same CID the lowest index is returned. A
// font that is not CID-keyed gives none, which sends the caller on to its next reading of the
// number.
std::optional<std::uint32_t> entry_glyph_by_cid(const ProgramEntry& e, std::uint16_t cid) {
  if (!e.face.is_cid_keyed()) return std::nullopt;
  for (std::uint32_t g = 0; g < e.face.glyph_count(); ++g) {
    if (e.face.cid_of_glyph(g) == cid) return g;
  }
  return std::nullopt;
}

// An sfnt glyph gets its text with the help of the reverse cmap; a bare CFF glyph has an empty one
// and goes through its glyph name instead.
std::optional<std::string> entry_glyph_text(const ProgramEntry& e, std::uint32_t glyph) {
  if (e.face.is_sfnt()) return fonts::tounicode::glyph_text_from_program(e.face, e.reverse_cmap, glyph);
  auto name = e.face.glyph_name(glyph);
  if (!name) return std::nullopt;
  return fonts::glyph_names::glyph_name_to_text(*name);
}

// Tries the name itself first, and the first face that has it decides, even if that glyph has no
// text. Otherwise the number in the name is looked up as a CID where it is marked as one, and last
// as a glyph index of the first face. So cid301 falls back to glyph 301 when no CID-keyed face
// holds CID 301.
std::optional<std::string> resolve_program_glyph_name(const std::vector<ProgramEntry>& entries,
                                                      std::string_view name) {
  for (const auto& e : entries) {
    if (auto g = entry_glyph_by_name(e, name)) return entry_glyph_text(e, *g);
  }
  auto gid = parse_gid_glyph_name(name);
  if (!gid || entries.empty()) return std::nullopt;
  auto [number, is_cid] = *gid;
  if (is_cid) {
    for (const auto& e : entries) {
      if (auto g = entry_glyph_by_cid(e, number)) return entry_glyph_text(e, *g);
    }
  }
  return entry_glyph_text(entries.front(), number);
}

std::map<std::uint8_t, std::string> collect_program_codes(
    const std::vector<std::pair<std::uint8_t, std::string>>& pairs, const GlyphNameTexts& texts) {
  std::map<std::uint8_t, std::string> out;
  for (const auto& [code, name] : pairs) {
    auto it = texts.find(name);
    // Names without a text leave their code out of the result; if a code occurs twice, the last
    // pair with a text wins.
    if (it != texts.end() && it->second) out[code] = *it->second;
  }
  return out;
}

std::map<std::uint8_t, std::string> program_glyph_codes(
    const pdf::Object& font, const std::vector<std::pair<std::uint8_t, std::string>>& gid_glyphs,
    FontProgramCache& cache) {
  if (gid_glyphs.empty()) return {};
  auto ref = program_reference(font, {"FontFile2", "FontFile3"});
  if (!ref) return {};
  // The texts are kept per program object, so fonts that share one program share the answers and
  // only new names cause work.
  GlyphNameTexts& texts = cache.program_glyph_texts[*ref->reference_id()];
  std::vector<std::string> misses;
  for (const auto& [code, name] : gid_glyphs) {
    if (!texts.count(name) && std::find(misses.begin(), misses.end(), name) == misses.end()) misses.push_back(name);
  }
  if (!misses.empty()) {
    std::vector<ProgramEntry> entries;
    if (auto bytes = stream_bytes_by_id(*ref, cache.program_bytes)) entries = program_entries(*bytes);
    for (const auto& name : misses) {
      // A failed name is stored as an empty optional, also when the program could not be read, so
      // it is not looked up again.
      texts[name] = entries.empty() ? std::nullopt : resolve_program_glyph_name(entries, name);
    }
  }
  return collect_program_codes(gid_glyphs, texts);
}

// Answers only for a TrueType font without an Encoding entry whose descriptor sets the symbolic
// flag and refers to a FontFile2 object. The early returns are not cached; from the program id on,
// the result is, even when it is empty.
std::set<std::uint8_t> blank_glyph_codes(const pdf::Object& font, FontProgramCache& cache) {
  auto sub = font.get("Subtype");
  if (!sub || sub->name_bytes() != "TrueType" || font.has("Encoding")) return {};
  auto desc = font_descriptor(font);
  if (!desc) return {};
  auto flags = desc->get("Flags");
  if (!flags || !flags->as_integer() || (*flags->as_integer() & kFlagSymbolic) == 0) return {};
  auto ref = desc->get("FontFile2");
  if (!ref || !ref->is_reference()) return {};
  const pdf::ObjectId id = *ref->reference_id();
  if (auto it = cache.program_blank_codes.find(id); it != cache.program_blank_codes.end()) return it->second;

  std::set<std::uint8_t> blank;
  auto bytes = stream_bytes_by_id(*ref, cache.program_bytes);
  auto face = bytes ? FontFace::open(*bytes, 0) : std::nullopt;
  if (face && face->has_cmap()) {
    int examined = 0;
    bool any_outline = false;
    for (std::uint32_t c = 32; c <= 255; ++c) {
      std::uint32_t glyph = 0;
      // The first subtable that gives a nonzero glyph decides. For code 0x41 a (3,0) subtable is
      // asked for 0xF041, 0xF141, 0xF241 and then 0x41, a (1,0) subtable for 0x41 alone.
      for (const auto& t : face->cmaps()) {
        if (t.platform == 3 && t.encoding == 0) {
          for (std::uint32_t cp : {0xF000 + c, 0xF100 + c, 0xF200 + c, c}) {
            if ((glyph = face->glyph_of(t, cp)) != 0) break;
          }
        } else if (t.platform == 1 && t.encoding == 0) {
          glyph = face->glyph_of(t, c);
        }
        if (glyph != 0) break;
      }
      // Glyph 0 stands for a missing glyph, so such a code is neither examined nor blank.
      if (glyph == 0) continue;
      ++examined;
      if (face->has_outline(glyph)) {
        any_outline = true;
        continue;
      }
      if (auto adv = face->advance(glyph); adv && *adv != 0) blank.insert(static_cast<std::uint8_t>(c));
    }
    // If no glyph shows an outline, blankness tells nothing about single codes and the set is
    // dropped. A subset holding just a space has one examined glyph, below the minimum, and keeps
    // it.
    if (!blank.empty() && !any_outline && examined >= kMinExaminedGlyphs) blank.clear();
  }
  if (!blank.empty()) {
    fonts::log::debug(fonts::log::extractor_fonts(), "blank glyph codes for {}: [{}]", base_font_text(font).value_or(""),
                     fmt::join(blank, ", "));
  }
  cache.program_blank_codes.emplace(id, blank);
  return blank;
}

}  // namespace folioscan::fonts

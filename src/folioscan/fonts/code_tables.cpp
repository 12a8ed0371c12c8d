// Simple-font code tables, with the override analysis for Type1 fonts whose
// ToUnicode map only echoes codes that their Differences redefine.
#include "folioscan/fonts/code_tables.h"

#include <cctype>

#include "folioscan/fonts/code_map_routines.h"
#include "folioscan/fonts/font_face.h"
#include "folioscan/fonts/font_object_routines.h"
#include "folioscan/fonts/program_glyphs.h"
#include "folioscan/fonts/type1_encoding.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts {
namespace {

// Distinct single-letter override texts that, once this many, prove the
// overrides right on their own.
constexpr std::size_t kLetterHitsNeeded = 3;

// Builds one code table per simple font from several sources in a fixed order: the Differences,
// the embedded program's glyphs, a built-in or embedded encoding, and a named encoding.
// simple_font_code_map runs simple_font_code_table for each font and files the results under the
// font's name. ToUnicode maps are found by the object number of the font's ToUnicode reference, so
// a font without such a reference has none. For Type1 fonts, override_analysis decides whether the
// Differences should outweigh a ToUnicode map that merely echoes the codes.
std::optional<fonts::tounicode::FontCharMaps> document_maps_of(const pdf::Object& font,
                                                        const fonts::tounicode::DocumentCharMaps& maps) {
  auto tu = object_as_reference(font.get("ToUnicode"));
  if (!tu) return std::nullopt;
  auto it = maps.find(tu->number);
  if (it == maps.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> clean_text(const fonts::tounicode::CMap& m, std::uint8_t c) {
  auto l = m.lookup(c);
  if (!l.usable()) return std::nullopt;
  return l.text;
}

// ASCII letters do not count, because an echoing map produces them anyway: "a" is no evidence,
// while "é" (U+00E9) is.
bool is_letter_text(const std::string& t) {
  auto c = fonts::text::single_char(t);
  return c != 0xFFFFFFFF && c >= 0xAA && fonts::text::is_letter(static_cast<char32_t>(c));
}

std::size_t count_letter_texts_in_set(const std::map<std::uint8_t, std::string>& overrides,
                                      const std::set<std::string>& texts) {
  // Collecting into a set makes two codes with the same text count once.
  std::set<std::string> hits;
  for (const auto& [c, t] : overrides) {
    if (is_letter_text(t) && texts.count(t)) hits.insert(t);
  }
  return hits.size();
}

// Whether the overrides are plausible: enough distinct letters, or the echoes
// lie mostly outside the font's code range and most of them were overridden.
bool overrides_pass(std::size_t n, std::size_t echoes, bool out_of_range, std::size_t letter_hits) {
  if (letter_hits >= kLetterHitsNeeded) return true;
  // Without enough letters, the echoes must lie out of range and be overridden in full or by a
  // majority of at least 3. Overriding 2 of 2 or 4 of 7 passes; 2 of 3 does not.
  return out_of_range && n > 0 && (n == echoes || (n >= 3 && 2 * n > echoes));
}

// The overrides whose glyph name names a glyph of the font's Type1C program;
// none when the font has no such program.
std::optional<std::map<std::uint8_t, std::string>> keep_codes_named_in_cff(
    const pdf::Object& font, const EncodingDifferences& d, const std::map<std::uint8_t, std::string>& overrides) {
  auto desc = font_descriptor(font);
  if (!desc) return std::nullopt;
  auto ff3 = desc->get("FontFile3");
  // The program's bytes are fetched through the reference itself, so a direct object cannot be
  // used.
  if (!ff3 || !ff3->is_reference()) return std::nullopt;
  pdf::Object s = ff3->resolved();
  if (!s.is_stream()) return std::nullopt;
  auto st = s.stream_dict().get("Subtype");
  if (!st || st->name_bytes() != "Type1C") return std::nullopt;
  auto bytes = stream_bytes_by_id(*ff3);
  if (!bytes) return std::nullopt;
  auto face = folioscan::fonts::FontFace::open(*bytes, 0);
  if (!face || !face->is_bare_cff()) return std::nullopt;
  std::map<std::uint8_t, std::string> kept;
  for (const auto& [c, t] : overrides) {
    // The glyph name comes from whichever table holds the code, including names that have no known
    // text. A code found in neither is dropped.
    const std::string* name = nullptr;
    if (auto it = d.code_to_glyph.find(c); it != d.code_to_glyph.end()) {
      name = &it->second;
    } else if (auto u = d.unmapped_glyphs.find(c); u != d.unmapped_glyphs.end()) {
      name = &u->second;
    }
    if (name && face->glyph_by_name(*name)) kept[c] = t;
  }
  return kept;
}

// Collects the codes whose ToUnicode text is trivial although the Differences give them another
// glyph, then accepts or rejects them as a whole. An empty result means that the ToUnicode map
// stands. Fonts with a secondary map are left alone.
std::map<std::uint8_t, std::string> override_analysis(const pdf::Object& font, const EncodingDifferences& d,
                                                      const fonts::tounicode::DocumentCharMaps& maps) {
  auto fm = document_maps_of(font, maps);
  if (!fm || fm->secondary || !fm->primary) return {};
  const fonts::tounicode::CMap& m = *fm->primary;
  auto codes = clean_codes(m);
  auto texts = clean_texts(codes, m);
  std::map<std::uint8_t, std::string> overrides;
  std::size_t echoes = 0;
  for (std::uint8_t c : d.named_codes) {
    if (c < 0x21 || c > 0x7E) continue;
    auto t = clean_text(m, c);
    if (!t || !is_trivial_code_text(c, *t)) continue;
    // Echoes are counted whether or not an override follows, since overrides_pass weighs the
    // overrides against this total.
    ++echoes;
    if (auto ch = d.code_to_char.find(c); ch != d.code_to_char.end()) {
      char32_t x = ch->second;
      bool ov = false;
      if (x < 0x80) {
        bool alnum = (x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z') || (x >= '0' && x <= '9');
        // A difference in case alone is no override: at code 0x41 with the echo "A", a Differences
        // character "a" changes nothing, while "B" does.
        ov = alnum && !(t->size() == 1 && std::tolower(static_cast<unsigned char>((*t)[0])) ==
                                              std::tolower(static_cast<int>(x)));
      } else if (x == 0xA0) {
        ov = true;
      } else if (x >= 0xAA) {
        ov = fonts::text::is_letter(x);
      }
      if (ov) overrides[c] = fonts::text::utf8_of(x);
    } else if (auto tx = d.code_to_text.find(c); tx != d.code_to_text.end()) {
      if (tx->second != *t) overrides[c] = tx->second;
    } else if (d.unmapped_glyphs.count(c)) {
      // The glyph has a name but no known text, so the override is empty. It still counts towards
      // the total and stays if the program has a glyph of that name.
      overrides[c] = std::string();
    }
  }
  if (overrides.empty()) return {};
  bool out_of_range = false;
  auto first = dict_u16_entry(font, "FirstChar"), last = dict_u16_entry(font, "LastChar");
  if (first && last && *first <= *last) {
    std::size_t outside = 0;
    for (auto c : codes) outside += c < *first || c > *last;
    // More than half of the cleanly decoded codes must lie outside FirstChar to LastChar. A map
    // covering 0x20 to 0x7E for a font with codes 1 to 31 has all 95 outside.
    out_of_range = 2 * outside > codes.size();
  }
  // The first test avoids opening the font program for a hopeless case. It is repeated on the kept
  // codes because dropping some can leave too few.
  if (!overrides_pass(overrides.size(), echoes, out_of_range, count_letter_texts_in_set(overrides, texts))) return {};
  auto kept = keep_codes_named_in_cff(font, d, overrides);
  if (!kept) return {};
  if (!overrides_pass(kept->size(), echoes, out_of_range, count_letter_texts_in_set(*kept, texts))) return {};
  return *kept;
}

}  // namespace

bool decode_bytes_checked(const fonts::tounicode::CMap& map, std::uint8_t code) { return map.lookup(code).usable(); }

std::vector<std::uint8_t> clean_codes(const fonts::tounicode::CMap& map) { return clean_codes_in_range(0, 255, map); }

std::set<std::string> clean_texts(const std::vector<std::uint8_t>& codes, const fonts::tounicode::CMap& map) {
  std::set<std::string> out;
  for (auto c : codes) {
    if (auto t = clean_text(map, c)) out.insert(std::move(*t));
  }
  return out;
}

// Follows a reference to the value, and gives nothing for a missing, non-integer or negative entry
// or one above 65535, so callers need no range check before narrowing.
std::optional<std::uint16_t> dict_u16_entry(const pdf::Object& dict, std::string_view key) {
  auto v = dict.get(key);
  if (!v) return std::nullopt;
  auto i = v->resolved().as_integer();
  if (!i || *i < 0 || *i > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(*i);
}

// Gives no table when no encoding, character, text or blank code was found. The undecodable set
// may have been filled even then, so it has to be read independently of the result.
std::optional<SimpleFontCodeTable> simple_font_code_table(const pdf::Object& font,
                                                          const fonts::tounicode::DocumentCharMaps& maps,
                                                          FontProgramCache& cache, UndecodableCodes& undecodable) {
  SimpleFontCodeTable t;
  auto sub = object_as_name(font.get("Subtype"));
  const bool type3 = sub == "Type3";
  auto d = font_encoding_differences(font);
  if (d) {
    t.base_encoding = d->base_encoding;
    t.named_codes = d->named_codes;
    t.code_texts = d->code_to_text;
    std::map<std::uint8_t, std::string> program;
    // Type 3 glyphs are drawn by content streams, so there is no font program to ask.
    if (!type3) {
      program = program_glyph_codes(font, d->gid_glyphs, cache);
      // Each code on its own: the ToUnicode map decoding one glyph-index code
      // says nothing of the others.
      auto missing = bytes_missing_from_code_map(d->gid_codes, program);
      // Glyph-index codes that the program gives no text for are undecodable unless the primary
      // ToUnicode map has a usable text for that very code.
      if (!missing.empty()) {
        const auto fm = document_maps_of(font, maps);
        for (auto c : missing)
          if (!(fm && fm->primary && decode_bytes_checked(*fm->primary, c))) undecodable.insert(c);
      }
    }
    if ((!d->code_to_char.empty() || !d->code_to_text.empty() || !d->unmapped_glyphs.empty()) && sub == "Type1" &&
        font.has("ToUnicode")) {
      t.override_texts = override_analysis(font, *d, maps);
    }
    t.code_chars = d->code_to_char;
    // The merge works on the tables taken from the Differences, so it has to follow their
    // assignment.
    merge_program_codes(program, t.code_chars, t.code_texts);
  }
  // The built-in encoding is a fallback and must not replace a base encoding named by the font. It
  // is settled before the embedded encoding is applied, which receives it.
  if (!t.base_encoding) t.base_encoding = builtin_symbolic_encoding(font);
  type1::apply_embedded_encoding(font, cache, t.base_encoding, t.code_chars, t.code_texts, t.named_codes);
  if (auto n = encoding_name(font)) t.name_encoding = base_encoding_from_name(*n);
  t.blank_codes = blank_glyph_codes(font, cache);
  if (!t.base_encoding && !t.name_encoding && t.code_chars.empty() && t.code_texts.empty() && t.blank_codes.empty()) {
    return std::nullopt;
  }
  return t;
}

SimpleFontCodeMap simple_font_code_map(const pdf::FontMap& fonts, const fonts::tounicode::DocumentCharMaps& maps,
                                       FontProgramCache& cache) {
  SimpleFontCodeMap out;
  for (const auto& [name, font] : fonts) {
    std::string key = fonts::text::lossy_utf8(name);
    // A fresh set per font keeps the codes of one font from being reported for the next.
    UndecodableCodes undecodable;
    if (auto t = simple_font_code_table(font, maps, cache, undecodable)) {
      out.tables[key] = std::move(*t);
    }
    // A later name that converts to the same text replaces the earlier entry,
    // as its table does.
    if (undecodable.empty()) {
      out.undecodable_codes.erase(key);
    } else {
      out.undecodable_codes[key] = std::move(undecodable);
    }
  }
  return out;
}

}  // namespace folioscan::fonts

// ToUnicode repairs and font-derived fallback maps.
#include "folioscan/fonts/map_repairs.h"

#include <algorithm>
#include <unordered_map>

#include "folioscan/fonts/bcmap.h"
#include "folioscan/fonts/cid_cmaps.h"
#include "folioscan/fonts/encodings.h"
#include "folioscan/fonts/font_face.h"
#include "folioscan/fonts/font_log.h"
#include "folioscan/fonts/font_object_routines.h"
#include "folioscan/fonts/glyph_names.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::tounicode {
namespace {

// Samples of the CIDToGIDMap comparison and of the program-fit score.
constexpr std::uint32_t kMaxCidToGidSamples = 1024;
constexpr std::uint32_t kMaxFitCodes = 1024;

// Explicit entries and ranges are both scanned, since either may hold the extreme code. A map with
// neither gives none; max_code works alike, so for one map both have a value or both have none.
std::optional<std::uint16_t> min_code(const CMap& m) {
  std::optional<std::uint16_t> r;
  for (const auto& [c, t] : m.code_texts) r = r ? std::min(*r, c) : c;
  for (const auto& rg : m.ranges) r = r ? std::min(*r, rg.start) : rg.start;
  return r;
}
std::optional<std::uint16_t> max_code(const CMap& m) {
  std::optional<std::uint16_t> r;
  for (const auto& [c, t] : m.code_texts) r = r ? std::max(*r, c) : c;
  for (const auto& rg : m.ranges) r = r ? std::max(*r, rg.end) : rg.end;
  return r;
}

// Ligature characters whose own text equals t, or t's single character.
std::vector<char32_t> candidate_chars(const std::string& t) {
  auto c = fonts::text::single_char(t);
  // The value 0xFFFFFFFF means that the text is not exactly one character.
  if (c != 0xFFFFFFFF) return {static_cast<char32_t>(c)};
  static const char* const kLig[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
  std::vector<char32_t> out;
  // The list index is the offset from U+FB00, so "ffi" gives U+FB03. "st" stands twice because
  // U+FB05 and U+FB06 both read so, and it yields two candidates.
  for (int i = 0; i < 7; ++i) {
    if (t == kLig[i]) out.push_back(static_cast<char32_t>(0xFB00 + i));
  }
  return out;
}

// Counts the codes that make sense as glyph numbers of this face. Code 36 with the text "A" scores
// if a Unicode subtable sends U+0041 to glyph 36, or if glyph 36 has a name that reads "A". At
// most 1024 codes are examined, unusable ones included.
std::size_t fit_score(const fonts::FontFace& face, const CMap& m) {
  std::vector<const fonts::CmapSubtable*> unicode_tables;
  for (const auto& t : face.cmaps()) {
    if (t.platform == 0 || (t.platform == 3 && t.encoding == 1) ||
        (t.platform == 3 && t.encoding == 10 && (t.format == 12 || t.format == 13))) {
      unicode_tables.push_back(&t);
    }
  }
  std::size_t score = 0;
  std::uint32_t visited = 0;
  std::uint32_t n = face.glyph_count();
  for (auto [first, last] : m.mapped_runs()) {
    // Starts at 1 to leave out glyph 0. The bound is c + 1 <= n because n - 1 would wrap round for
    // a face without glyphs.
    for (std::uint32_t c = std::max<std::uint32_t>(first, 1); c <= last && c + 1 <= n; ++c) {
      if (visited++ >= kMaxFitCodes) return score;
      auto l = m.lookup(static_cast<std::uint16_t>(c));
      if (!l.usable()) continue;
      bool confirmed = false;
      for (char32_t ch : candidate_chars(l.text)) {
        for (const auto* t : unicode_tables) {
          std::uint32_t g = face.glyph_of(*t, ch);
          // The first subtable that knows the character decides, even against the code; later
          // subtables are not asked, though the next candidate character still is.
          if (g != 0) {
            confirmed = g == c;
            break;
          }
        }
        if (confirmed) break;
      }
      if (!confirmed) {
        if (auto name = face.glyph_name(c)) {
          auto gt = fonts::glyph_names::glyph_name_to_text(*name);
          confirmed = gt && *gt == l.text;
        }
      }
      score += confirmed;
    }
  }
  return score;
}

}  // namespace

const std::optional<std::string>& FontProgramContext::program_bytes() {
  // The flag is set even when there is no program, so a failed read is not repeated. It is
  // separate from bytes_ because an empty bytes_ can mean either "not tried" or "none".
  if (!bytes_done_) {
    if (auto s = font_program_for_cmap(font_)) bytes_ = fonts::program_stream_bytes(*s, fonts::kMaxFontProgramBytes, programs_);
    bytes_done_ = true;
  }
  return bytes_;
}

const std::optional<std::string>& FontProgramContext::program_bytes_limited(std::size_t limit) {
  if (!bytes_done_) {
    if (auto s = font_program_for_cmap(font_)) {
      // A failure under this limit is not recorded, so a later program_bytes call can still try
      // with its own limit. Bytes already held are returned whatever the limit.
      if (auto b = fonts::program_stream_bytes(*s, limit, programs_)) {
        bytes_ = std::move(b);
        bytes_done_ = true;
      }
    }
  }
  return bytes_;
}

const std::optional<CMap>& FontProgramContext::fallback_map() {
  // An empty result is remembered as well. This asks program_bytes, so it may load the font
  // program.
  if (!fallback_done_) {
    fallback_ = font_fallback_char_map(font_, program_bytes());
    fallback_done_ = true;
  }
  return fallback_;
}

// Walks the two forms of W: a first CID with an array of widths, or first, last and one shared
// width. In [10 [500 600] 20 30 700], CID 11 gets 600, CID 25 gets 700 and CID 15 is not covered.
// A malformed element ends the walk with the same default result as an uncovered CID.
CidWidth cid_width_from_w(const pdf::Object& cid_font, std::uint16_t cid) {
  auto w = cid_font.get("W");
  if (!w) return {};
  pdf::Object a = w->resolved();
  if (!a.is_array()) return {};
  auto items = a.items();
  std::size_t i = 0;
  while (i < items.size()) {
    auto first = items[i].resolved().as_integer();
    if (!first) return {};
    if (i + 1 >= items.size()) return {};
    pdf::Object next = items[i + 1].resolved();
    if (next.is_array()) {
      auto n = static_cast<std::int64_t>(next.size());
      // An empty array gives an upper end below the first CID and so covers nothing.
      if (*first <= cid && cid <= *first + n - 1) {
        auto v = next.at(static_cast<std::size_t>(cid - *first)).resolved().as_number();
        return v ? CidWidth{CidWidthKind::Width, *v} : CidWidth{CidWidthKind::NotANumber, 0};
      }
      i += 2;
      continue;
    }
    auto last = next.as_integer();
    if (!last) return {};
    if (*first <= cid && cid <= *last) {
      // The range does cover the CID although its width is cut off, so this is reported as not a
      // number instead of as not covered.
      if (i + 2 >= items.size()) return {CidWidthKind::NotANumber, 0};
      auto v = items[i + 2].resolved().as_number();
      return v ? CidWidth{CidWidthKind::Width, *v} : CidWidth{CidWidthKind::NotANumber, 0};
    }
    i += 3;
  }
  return {};
}

// Turns a map keyed by glyph into one keyed by CID: if g[5] is 40 and p reads 40 as "A", the
// result reads 5 as "A". CIDs whose glyph p does not map get no entry, and without any entry there
// is no result.
std::optional<CMap> repair_with_cid_to_gid_map(const CMap& p, const std::vector<std::uint16_t>& g) {
  CMap out;
  // The cap keeps the index within the 16-bit key, so entries past it cannot wrap onto low codes.
  std::size_t n = std::min<std::size_t>(g.size(), 65536);
  for (std::size_t i = 0; i < n; ++i) {
    auto l = p.lookup(g[i]);
    if (l.kind == LookupKind::Mapped) {
      out.code_texts[static_cast<std::uint16_t>(i)] = std::move(l.text);
    } else if (l.kind == LookupKind::ControlOnly) {
      // The control-only text itself: ask the explicit table, then the ranges.
      auto it = p.code_texts.find(g[i]);
      // Control-only text is carried over too, not dropped, so that repair_control_only_codes can
      // still find those codes. An explicit entry takes precedence over a range.
      if (it != p.code_texts.end()) {
        out.code_texts[static_cast<std::uint16_t>(i)] = it->second;
      } else {
        for (const auto& r : p.ranges) {
          if (r.start <= g[i] && g[i] <= r.end) {
            // The character advances with the position in the range: with a start of 10 and "A" as
            // first character, glyph 12 reads as "C".
            out.code_texts[static_cast<std::uint16_t>(i)] = fonts::text::utf8_of(r.first_char + (g[i] - r.start));
            break;
          }
        }
      }
    }
  }
  if (out.code_texts.empty()) return std::nullopt;
  out.code_length = 2;
  fill_sequential_code_gaps(out);
  return out;
}

// Compares how well the program confirms each map. A tie, even at zero, gives No, so the written
// codes need strictly more support. Undecided means that there is no readable sfnt program.
Decision program_reads_codes_as_written(const std::optional<std::string>& program, const CMap& parsed,
                                        const CMap& renumbered) {
  if (!program) return Decision::Undecided;
  auto face = fonts::FontFace::open(*program, 0);
  if (!face || !face->is_sfnt()) return Decision::Undecided;
  return fit_score(*face, parsed) > fit_score(*face, renumbered) ? Decision::Yes : Decision::No;
}

// Tries two repairs in turn for a map that seems keyed by glyph instead of by CID: first re-keying
// through CIDToGIDMap, then renumbering the codes by rank. No result means that the caller's map
// stands as it is.
std::optional<CMap> repair_glyph_keyed_map(const CMap& p, const pdf::Object& font, std::uint32_t n,
                                           FontProgramContext& ctx) {
  auto& log = fonts::log::tounicode();
  auto enc_name = fonts::object_as_name(font.get("Encoding"));
  // Under the Identity encodings the code equals the CID, which the CID comparisons below depend
  // on.
  if (!enc_name || (*enc_name != "Identity-H" && *enc_name != "Identity-V")) return std::nullopt;
  auto m = min_code(p);
  // A lowest code of 0, 1 or 2 shows no shift against the start of the CIDs, so nothing is
  // repaired.
  if (!m || *m <= 2) return std::nullopt;
  auto d = first_descendant_font(font);
  if (!d) return std::nullopt;
  // A missing Subtype lets the font through; a different name stops it.
  if (auto st = d->get("Subtype")) {
    auto sn = st->resolved().name_bytes();
    if (sn && *sn != "CIDFontType2") {
      fonts::log::debug(log, "Subset remap skipped for obj={}: descendant is not CIDFontType2", n);
      return std::nullopt;
    }
  }
  auto table = read_cid_to_gid_map(*d);
  if (table) {
    std::uint32_t cid_hits = 0, gid_hits = 0, samples = 0;
    for (std::size_t c = 0; c < table->size() && c <= 0xFFFF && samples < kMaxCidToGidSamples; ++c) {
      std::uint16_t g = (*table)[c];
      // Where CID and glyph agree, both readings look up the same code and tell nothing apart;
      // glyph 0 means no glyph. Neither uses up a sample.
      if (g == 0 || g == c) continue;
      ++samples;
      cid_hits += p.lookup(static_cast<std::uint16_t>(c)).usable();
      gid_hits += p.lookup(g).usable();
    }
    // More hits for the CIDs show that the map is already keyed as needed, and re-keying would
    // scramble it. Equal counts, including no samples at all, go on to the repair.
    if (gid_hits < cid_hits) {
      fonts::log::debug(log, "CIDToGIDMap repair skipped for obj={}: the CMap is keyed by CID", n);
      return std::nullopt;
    }
    if (auto r = repair_with_cid_to_gid_map(p, *table)) {
      fonts::log::debug(log, "CIDToGIDMap repair applied for obj={}: {} entries", n, r->code_texts.size());
      return r;
    }
  }
  // Reached without a CIDToGIDMap or when re-keying gave no text. The renumbering needs widths
  // that start at CID 0, 1 or 2 while the map starts above 2.
  auto w = d->get("W");
  if (!w) return std::nullopt;
  pdf::Object wa = w->resolved();
  if (!wa.is_array() || wa.size() == 0) return std::nullopt;
  auto w0i = wa.at(0).resolved().as_integer();
  if (!w0i) return std::nullopt;
  auto w0 = static_cast<std::uint16_t>(*w0i & 0xFFFF);
  if (w0 >= 3) return std::nullopt;
  auto mx = max_code(p);
  // mx has a value because min_code found one in the same map. Widths that reach the map's highest
  // code suggest that its codes are real CIDs, so they are left alone.
  if (cid_width_from_w(*d, *mx).kind != CidWidthKind::NotCovered) {
    fonts::log::debug(log, "Subset remap skipped for obj={}: W array covers CMap max CID {}", n, *mx);
    return std::nullopt;
  }
  CMap s = p.renumbered_by_rank();
  if (!table) {
    const auto& bytes = ctx.program_bytes_limited(kRenumberProgramLimit);
    // Just a clear Yes stops the renumbering; No and Undecided both let it go ahead. With a
    // CIDToGIDMap the program is not asked, since codes are then not glyph numbers.
    if (program_reads_codes_as_written(bytes, p, s) == Decision::Yes) {
      fonts::log::debug(log, "Subset remap skipped for obj={}: the embedded program reads the CMap's codes as written", n);
      return std::nullopt;
    }
  }
  fonts::log::debug(log, "Subset GID mismatch detected for obj={}: W starts at CID {}, CMap min CID {}. Remapping to sequential.",
                   n, w0, *m);
  return s;
}

namespace {

// Fewer examined codes than this are trusted without asking whether the face
// has any outline at all.
constexpr int kMinExaminedForOutlineCheck = 3;

bool face_has_any_outline(const fonts::FontFace& face) {
  for (std::uint32_t g = 0; g < face.glyph_count(); ++g) {
    if (face.has_outline(g)) return true;
  }
  return false;
}

}  // namespace

// The end is exclusive. If two glyphs claim one CID, the later one wins. A face that is not
// CID-keyed gives an empty map.
std::unordered_map<std::uint32_t, std::uint32_t> collect_cid_glyph_map(const fonts::FontFace& face,
                                                                      std::uint32_t start, std::uint32_t end) {
  std::unordered_map<std::uint32_t, std::uint32_t> out;
  if (!face.is_cid_keyed()) return out;
  for (std::uint32_t g = start; g < end; ++g) {
    if (auto cid = face.cid_of_glyph(g)) out.insert_or_assign(*cid, g);
  }
  return out;
}

// Pairs a code with a space when its glyph exists, has no outline and still moves the text
// forward. Codes without a glyph are left out, as a missing glyph is no sign of a space.
std::vector<std::pair<std::uint16_t, std::string>> blank_glyph_space_codes(
    const pdf::Object& font, FontProgramContext& ctx, const std::vector<std::uint16_t>& codes) {
  std::vector<std::pair<std::uint16_t, std::string>> pairs;
  const auto& bytes = ctx.program_bytes();
  auto d = first_descendant_font(font);
  if (!bytes || !d) return pairs;
  auto face = fonts::FontFace::open(*bytes);
  if (!face) return pairs;
  // An sfnt without any of these outline tables would make every glyph look blank.
  if (face->is_sfnt() && !face->has_table("glyf") && !face->has_table("CFF ") &&
      !face->has_table("CFF2")) {
    return pairs;
  }
  // Glyph of a code: the CFF charset's CID, else CIDToGIDMap, else the code.
  const bool cid_keyed = face->is_cid_keyed();
  const auto by_cid = collect_cid_glyph_map(*face, 0, face->glyph_count());
  std::optional<std::vector<std::uint16_t>> table;
  if (!cid_keyed) table = read_cid_to_gid_map(*d);
  auto glyph_of = [&](std::uint16_t c) -> std::optional<std::uint32_t> {
    if (cid_keyed) {
      auto it = by_cid.find(c);
      if (it == by_cid.end()) return std::nullopt;
      return it->second;
    }
    if (table) {
      // A zero entry or a code past the table means no glyph; falling back to the code here would
      // examine the wrong one.
      if (c >= table->size() || (*table)[c] == 0) return std::nullopt;
      return (*table)[c];
    }
    return c;
  };
  // DW defaults to 1000. It also serves where W covers the code but holds no number.
  double default_width = 1000;
  if (auto dw = d->get("DW")) {
    if (auto v = dw->resolved().as_number()) default_width = *v;
  }
  int examined = 0;
  for (auto c : codes) {
    auto g = glyph_of(c);
    if (!g || *g >= face->glyph_count()) continue;
    ++examined;
    if (face->has_outline(*g)) continue;
    auto w = cid_width_from_w(*d, c);
    const double advance = w.kind == CidWidthKind::Width ? w.width : default_width;
    if (advance > 0) pairs.emplace_back(c, " ");
  }
  // A face with no outline at all says nothing about single blank glyphs, so the finds are
  // dropped. The scan over the glyphs is left until there is something to drop.
  if (!pairs.empty() && examined >= kMinExaminedForOutlineCheck && !face_has_any_outline(*face)) {
    pairs.clear();
  }
  return pairs;
}

// Asks the sources in a fixed order: the tertiary map, the font's fallback map, then blank glyphs.
// Each gets just the codes the earlier ones left control-only, so an earlier answer is not
// overwritten.
void repair_control_only_codes(CMap& x, const pdf::Object& font, const CMap* tertiary,
                               FontProgramContext& ctx, bool fallback_consulted, bool repair_from_program) {
  auto l1 = x.control_only_codes();
  if (l1.empty()) return;
  std::vector<std::uint16_t> excluded;
  auto sub = font_subtype(font);
  if (!sub || *sub != "Type0") {
    if (auto d = fonts::font_encoding_differences(font)) {
      for (auto c : l1) {
        // Codes named in Differences of a simple font are left as they are. The test against 256
        // must come first, or the cast would turn 0x141 into 0x41.
        if (c < 256 && d->named_codes.count(static_cast<std::uint8_t>(c))) excluded.push_back(c);
      }
    }
  }
  auto remaining = [&] {
    std::vector<std::uint16_t> l;
    for (auto c : x.control_only_codes()) {
      if (std::find(excluded.begin(), excluded.end(), c) == excluded.end()) l.push_back(c);
    }
    return l;
  };
  auto l = remaining();
  if (tertiary && !l.empty()) {
    x.copy_codes_from(*tertiary, l);
    l = remaining();
  }
  // The fallback map is built at this point if need be, so the cheaper conditions are tested
  // before it.
  if (!l.empty() && repair_from_program && !fallback_consulted) {
    if (const auto& fb = ctx.fallback_map()) {
      x.copy_codes_from(*fb, l);
      l = remaining();
    }
  }
  if (!l.empty() && repair_from_program) {
    for (auto& [code, text] : blank_glyph_space_codes(font, ctx, l)) x.code_texts[code] = text;
  }
  // Compared with the list taken at the start, so the gaps are filled again just when a code was
  // in fact repaired.
  if (x.control_only_codes() != l1) fill_sequential_code_gaps(x);
}

// Composite fonts try the program's own cmap and then the CIDSystemInfo collection. Simple fonts
// need program bytes and try the built-in CFF encoding, then the TrueType cmap. The first that
// gives a map wins.
std::optional<CMap> font_fallback_char_map(const pdf::Object& font, const std::optional<std::string>& b) {
  auto sub = font_subtype(font);
  if (!sub) return std::nullopt;
  auto& log = fonts::log::tounicode();
  if (*sub == "Type0") {
    auto d = identity_descendant_font(font);
    if (!d) return std::nullopt;
    if (b) {
      if (auto m = truetype_gid_cmap(*b)) {
        // The program's map is keyed by glyph, so a CIDToGIDMap has to re-key it. If that leaves
        // no entry, the glyph-keyed map is returned after all.
        if (auto table = read_cid_to_gid_map(*d)) {
          if (auto r = repair_with_cid_to_gid_map(*m, *table)) {
            fonts::log::debug(log, "Fallback TrueType CMap repaired with CIDToGIDMap: {} entries",
                             r->code_texts.size());
            return r;
          }
        }
        fonts::log::debug(log, "Fallback TrueType CMap (Type0+ToUnicode) char_map={}", m->code_texts.size());
        return m;
      }
    }
    if (auto m = predefined_cmap_from_cid_system_info(*d)) {
      fonts::log::debug(log, "Fallback CIDSystemInfo CMap (Type0+ToUnicode) char_map={}", m->code_texts.size());
      return m;
    }
    return std::nullopt;
  }
  if (!b) return std::nullopt;
  // An Encoding entry in the font overrides the program's built-in encoding, so that source is
  // skipped when one is given.
  if (!encoding_entry_given(font)) {
    if (auto m = cff_builtin_encoding_cmap(*b)) {
      fonts::log::debug(log, "Fallback CFF built-in encoding (ToUnicode present) char_map={}", m->code_texts.size());
      return m;
    }
  }
  if (auto m = truetype_simple_font_cmap(*b)) {
    fonts::log::debug(log, "Fallback simple font cmap (ToUnicode present) char_map={}", m->code_texts.size());
    return m;
  }
  return std::nullopt;
}

std::optional<CMap> type0_fallback_char_map(const pdf::Object& font) {
  auto sub = font_subtype(font);
  if (!sub || *sub != "Type0") return std::nullopt;
  // Missing bytes are passed on and do not end the search, because CIDSystemInfo can still give a
  // map without a program.
  return font_fallback_char_map(font, font_program_bytes(font));
}

std::optional<CMap> simple_font_fallback_char_map(const pdf::Object& font) {
  auto sub = font_subtype(font);
  if (!sub || *sub == "Type0") return std::nullopt;
  auto bytes = font_program_bytes(font);
  // Without a program a simple font has no fallback source left.
  if (!bytes) return std::nullopt;
  return font_fallback_char_map(font, bytes);
}

}  // namespace folioscan::fonts::tounicode

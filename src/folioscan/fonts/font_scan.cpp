// Document font scan and the choice of a font's candidate maps.
#include "folioscan/fonts/font_scan.h"

#include <vector>

#include "folioscan/fonts/bcmap.h"
#include "folioscan/fonts/cid_cmaps.h"
#include "folioscan/fonts/font_face.h"
#include "folioscan/fonts/font_log.h"
#include "folioscan/fonts/font_object_routines.h"
#include "folioscan/fonts/kashida_codes.h"
#include "folioscan/fonts/mac_glyph_order.h"
#include "folioscan/fonts/map_repairs.h"
#include "folioscan/fonts/tounicode_parser.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::tounicode {
namespace {

// Freezes a finished map behind a shared pointer to const, so the candidate slots of a
// FontCharMaps can point at it without copying it. All changes have to be made before this call.
CMapPtr share(CMap m) { return std::make_shared<const CMap>(std::move(m)); }

// Follows a reference to its target. A missing key and a value that is not a dictionary both come
// back as none, so callers need only one test.
std::optional<pdf::Object> dict_entry(const pdf::Object& d, std::string_view key) {
  auto v = d.get(key);
  if (!v) return std::nullopt;
  pdf::Object r = v->resolved();
  if (!r.is_dictionary()) return std::nullopt;
  return r;
}

// The /Ordering string of the first descendant font's /CIDSystemInfo.
std::optional<std::string> descendant_ordering(const pdf::Object& font) {
  auto d = first_descendant_font(font);
  if (!d) return std::nullopt;
  auto info = dict_entry(*d, "CIDSystemInfo");
  if (!info) return std::nullopt;
  auto ord = info->get("Ordering");
  if (!ord || !ord->is_string()) return std::nullopt;
  return ord->string_bytes();
}

}  // namespace

// Composes two tables: the encoding turns a character code into a CID, and the UCS2 map of the
// descendant's ordering turns the CID into text. It gives none as soon as either half is missing,
// which lets select_char_maps turn to the font's other fallback.
std::optional<CMap> character_collection_map(const pdf::Object& font) {
  auto enc = font.get("Encoding");
  if (!enc) return std::nullopt;
  bool identity = false;
  std::optional<CidCMap> cid;
  if (auto n = enc->name_bytes()) {
    if (*n == "Identity-H" || *n == "Identity-V") {
      identity = true;
    } else {
      cid = load_predefined_cid_cmap(fonts::text::lossy_utf8(*n));
    }
  } else {
    pdf::Object s = enc->resolved();
    if (s.is_stream()) {
      auto data = s.stream_data(kMaxCMapStreamBytes);
      // A stream that fails to decode or to parse leaves cid empty, and the test below then ends
      // the function with none.
      if (data.ok()) cid = parse_embedded_cid_cmap(*data);
    }
  }
  if (!identity && !cid) return std::nullopt;
  auto ord = descendant_ordering(font);
  if (!ord) return std::nullopt;
  auto u = load_adobe_ucs2_cmap(fonts::text::lossy_utf8(*ord));
  if (!u) return std::nullopt;
  // Under an Identity encoding the code is the CID, so the UCS2 map already goes from codes to
  // text and needs no composition.
  if (identity) return u;
  CMap c;
  // If code 5 has CID 700 and the UCS2 map gives "X" for 700, the result holds 5 with "X". CIDs
  // without text are left out instead of being stored as empty strings.
  for (const auto& [code, cidv] : cid->code_to_cid) {
    auto l = u->lookup(cidv);
    if (l.mapped()) c.code_texts[code] = std::move(l.text);
  }
  if (c.code_texts.empty()) return std::nullopt;
  // The composed map is keyed by the encoding's codes, so it takes the encoding's byte length and
  // not that of the UCS2 map.
  c.code_length = cid->code_bytes;
  fill_sequential_code_gaps(c);
  return c;
}

// Reads the same two inputs as character_collection_map but loads no map, so it is cheap to
// compute before a cache lookup. A key does not promise that a map exists.
std::optional<std::string> character_collection_key(const pdf::Object& font) {
  auto enc = font.get("Encoding");
  if (!enc) return std::nullopt;
  std::string key;
  if (auto n = enc->name_bytes()) {
    // The "name " and "stream " prefixes keep the two kinds of key apart. Stream 12 generation 0
    // with ordering Japan1 gives "stream 12 0", a zero byte, then "Japan1".
    key = "name " + *n;
  } else if (auto id = enc->reference_id()) {
    key = "stream " + std::to_string(id->number) + " " + std::to_string(id->generation);
  } else {
    return std::nullopt;
  }
  auto ord = descendant_ordering(font);
  if (!ord) return std::nullopt;
  // The zero byte marks where the encoding ends, so that two different pairs of encoding and
  // ordering cannot run together into one key.
  key += '\0';
  key += *ord;
  return key;
}

namespace {

// Files its result under the object number of the /ToUnicode stream. Fonts that share the stream
// share the entry, and the first one scanned supplies the font data used for repairs and
// fallbacks.
void scan_tounicode(const pdf::Object& font, DocumentCharMaps& maps, fonts::ProgramBytes* programs) {
  auto tu = font.get("ToUnicode");
  if (!tu || !tu->is_reference()) return;
  std::uint32_t n = tu->reference_id()->number;
  if (maps.count(n)) return;
  pdf::Object s = tu->resolved();
  if (!s.is_stream()) return;
  auto bytes = stream_bytes(s, kMaxCMapStreamBytes);
  if (!bytes) return;
  auto& log = fonts::log::tounicode();
  if (auto p = parse_cmap(*bytes)) {
    fonts::log::debug(log, "CMap obj={:<6} code_byte_length={} char_map={} ranges={}", n, p->code_length,
                     p->code_texts.size(), p->ranges.size());
    // The options read: no promotion of the fallback, repairs from the program allowed, and the
    // fallback map wanted just for sparse maps. char_map_from_tounicode chooses differently.
    maps.emplace(n, select_char_maps(std::move(*p), font, n, {false, true, FallbackMode::WhenSparse, programs}));
    return;
  }
  // A CMap that does not parse is replaced by a map derived from the font itself, with the Type0
  // route tried before the simple-font one. If both give none, no entry is made.
  auto m = type0_fallback_char_map(font);
  if (!m) m = simple_font_fallback_char_map(font);
  if (m) {
    fonts::log::debug(log, "ToUnicode CMap obj={} parse failed; using fallback (entries={})", n,
                     m->code_texts.size());
    maps.emplace(n, FontCharMaps{share(std::move(*m)), nullptr, nullptr});
  }
}

// Handles Type0 fonts with an Identity encoding, trying sources in falling order of directness:
// the program's own cmap, the CIDSystemInfo collection, the Macintosh glyph order, and last the
// look of the /W array. The first that yields a map ends the search.
void scan_identity_type0(const pdf::Object& font, DocumentCharMaps& maps, fonts::ProgramBytes* programs) {
  auto en = fonts::object_as_name(font.get("Encoding"));
  if (!en || (*en != "Identity-H" && *en != "Identity-V")) return;
  auto df = font.get("DescendantFonts");
  if (!df) return;
  pdf::Object arr = df->resolved();
  if (!arr.is_array() || arr.size() == 0) return;
  pdf::Object first = arr.at(0);
  pdf::Object d = first.resolved();
  if (!d.is_dictionary()) return;
  std::uint32_t n = 0;
  std::optional<pdf::Object> program;
  if (auto fd = dict_entry(d, "FontDescriptor")) {
    // The first of the two keys that holds a reference decides, and its object number becomes the
    // key of the entry.
    for (const char* key : {"FontFile2", "FontFile3"}) {
      auto v = fd->get(key);
      if (v && v->is_reference()) {
        n = v->reference_id()->number;
        program = v->resolved();
        break;
      }
    }
  }
  // Without an embedded program the descendant font's own object number serves as the key. A
  // descendant written inline has no number to file under, so it is skipped.
  if (!program) {
    if (!first.is_reference()) return;
    n = first.reference_id()->number;
  }
  // Object number 0 heads the free list in a PDF and never names a usable object.
  if (n == 0 || maps.count(n)) return;
  std::optional<std::string> bytes;
  if (program && program->is_stream()) bytes = fonts::program_stream_bytes(*program, fonts::kMaxFontProgramBytes, programs);
  auto& log = fonts::log::tounicode();
  // The lambda returns void, so each return of its call below stores the map as the sole candidate
  // and leaves the function.
  auto insert = [&](CMap m) { maps.emplace(n, FontCharMaps{share(std::move(m)), nullptr, nullptr}); };
  if (bytes) {
    if (auto m = truetype_gid_cmap(*bytes)) {
      fonts::log::debug(log, "TrueType CMap obj={:<6} (embedded font) char_map={}", n, m->code_texts.size());
      return insert(std::move(*m));
    }
  }
  if (auto m = predefined_cmap_from_cid_system_info(d)) {
    fonts::log::debug(log, "Predefined CMap obj={:<6} (CIDSystemInfo) char_map={}", n, m->code_texts.size());
    return insert(std::move(*m));
  }
  // The glyph order table is indexed by glyph number. It can be read with CIDs just where the
  // CIDToGIDMap is the identity, which makes the two numbers equal.
  if (bytes && cid_to_gid_map_is_identity(d)) {
    if (auto m = fonts::mac_glyph_order::char_map_from_mac_glyph_order(*bytes)) {
      fonts::log::debug(log, "Standard Macintosh glyph order obj={:<6} (embedded font without cmap) char_map={}",
                       n, m->code_texts.size());
      return insert(std::move(*m));
    }
  }
  if (w_array_cids_look_like_unicode(d)) {
    CMap m;
    // A passthrough map holds no entries and takes the code itself as the Unicode value.
    // Identity-H and Identity-V codes are two bytes long, hence the length of 2.
    m.passthrough = true;
    m.code_length = 2;
    fonts::log::debug(log, "Identity-H font obj={}: W array CIDs look like Unicode — using passthrough", n);
    return insert(std::move(m));
  }
  fonts::log::debug(log, "Identity-H font obj={}: no decoding possible (stripped cmap, GID-based CIDs)", n);
}

// Covers simple fonts without an /Encoding, whose codes are interpreted by the embedded program
// alone. The entry is keyed by the program's object number, like those of scan_identity_type0.
void scan_simple_program(const pdf::Object& font, DocumentCharMaps& maps) {
  if (encoding_entry_given(font)) return;
  auto sub = font_subtype(font);
  if (!sub || *sub == "Type0") return;
  auto fd = dict_entry(font, "FontDescriptor");
  if (!fd) return;
  std::optional<pdf::Object> ref;
  for (const char* key : {"FontFile2", "FontFile3"}) {
    auto v = fd->get(key);
    if (v && v->is_reference()) {
      ref = v;
      break;
    }
  }
  if (!ref) return;
  std::uint32_t n = ref->reference_id()->number;
  if (maps.count(n)) return;
  pdf::Object s = ref->resolved();
  if (!s.is_stream()) return;
  auto data = s.stream_data(fonts::kMaxFontProgramBytes);
  if (!data.ok()) return;
  // The CFF reading is tried first, and the TrueType cmap is used when it gives none. Bytes that
  // suit neither leave no entry.
  if (auto m = cff_builtin_encoding_cmap(*data)) {
    fonts::log::debug(fonts::log::tounicode(), "Simple font built-in encoding obj={:<6} (embedded CFF) char_map={}", n,
                     m->code_texts.size());
    maps.emplace(n, FontCharMaps{share(std::move(*m)), nullptr, nullptr});
  } else if (auto m = truetype_simple_font_cmap(*data)) {
    fonts::log::debug(fonts::log::tounicode(), "Simple font cmap obj={:<6} (embedded font) char_map={}", n,
                     m->code_texts.size());
    maps.emplace(n, FontCharMaps{share(std::move(*m)), nullptr, nullptr});
  }
}

}  // namespace

// Arranges up to three candidates: the parsed map, its glyph-keyed repair s, and a fallback t. The
// parsed map comes first unless it is sparse and a fallback exists. The maps are moved into the
// result, so the repairs must be done before any call of share.
FontCharMaps select_char_maps(CMap parsed, const pdf::Object& font, std::uint32_t n,
                              const CharMapSelectionOptions& o) {
  FontProgramContext ctx(font, o.programs);
  auto& log = fonts::log::tounicode();
  std::optional<CMap> s = repair_glyph_keyed_map(parsed, font, n, ctx);
  std::optional<CMap> c = character_collection_map(font);
  // Measured once, ahead of the control-code and kashida steps, so that the decision to fetch a
  // fallback and the later sparse test work from the same number.
  std::size_t size_p = parsed.size();
  std::optional<CMap> t;
  // Tells the repairs below that the context's fallback map has already been asked for, whether or
  // not it gave a map.
  bool consulted = false;
  bool fill = o.fallback_mode == FallbackMode::Always ||
              (o.fallback_mode == FallbackMode::WhenSparse && size_p < kSparseMapSize);
  if (fill) {
    if (c) {
      t = std::move(c);
    } else {
      t = ctx.fallback_map();
      consulted = true;
    }
  } else {
    // Even when no fallback was requested, a character-collection map is kept as a candidate; the
    // mode governs only the call of fallback_map.
    t = std::move(c);
  }
  repair_control_only_codes(parsed, font, t ? &*t : nullptr, ctx, consulted, o.repair_from_program);
  if (o.repair_from_program) map_kashida_codes(parsed, font, ctx);
  if (s) repair_control_only_codes(*s, font, t ? &*t : nullptr, ctx, consulted, o.repair_from_program);
  FontCharMaps out;
  // With 9 parsed entries and a fallback, the fallback leads and the parsed map follows; with 10
  // entries the parsed map keeps its lead. The glyph-keyed repair is not part of the sparse
  // result.
  if (size_p < kSparseMapSize && t) {
    fonts::log::debug(log, "ToUnicode CMap obj={} too sparse ({} entries); using fallback", n, size_p);
    out.primary = share(std::move(*t));
    out.secondary = share(std::move(parsed));
    return out;
  }
  out.primary = share(std::move(parsed));
  if (s) out.secondary = share(std::move(*s));
  if (t) out.tertiary = share(std::move(*t));
  // With 40 parsed entries and 200 in the fallback, the fallback moves ahead of the glyph-keyed
  // repair. The parsed map stays primary either way.
  if (o.promote_fallback && out.secondary && out.tertiary && out.tertiary->size() > size_p) {
    fonts::log::debug(log, "ToUnicode CMap obj={}: TrueType fallback ({} entries) > primary ({}); promoting over sequential remap",
                     n, out.tertiary->size(), size_p);
    std::swap(out.secondary, out.tertiary);
  }
  return out;
}

// Builds the maps for one font from CMap bytes the caller already has. Unlike the document scan it
// always asks for a fallback and lets a larger one be promoted, and it passes no store for decoded
// programs.
std::optional<FontCharMaps> char_map_from_tounicode(std::string_view bytes, const pdf::Object& font,
                                                    std::uint32_t n) {
  if (auto p = parse_cmap(bytes)) {
    return select_char_maps(std::move(*p), font, n, {true, true, FallbackMode::Always});
  }
  auto m = type0_fallback_char_map(font);
  if (!m) m = simple_font_fallback_char_map(font);
  if (!m) return std::nullopt;
  fonts::log::debug(fonts::log::tounicode(), "ToUnicode CMap obj={} parse failed; using fallback (entries={})", n,
                   m->code_texts.size());
  return FontCharMaps{share(std::move(*m)), nullptr, nullptr};
}

// The passes share one table in which the first entry for a number stays. Should a Type0 font and
// a simple font embed the same program, the Type0 reading therefore wins. A font that has
// /ToUnicode is left out of the last two passes even if its CMap gave no entry.
void scan_font_dictionaries(const pdf::FontMap& fonts, DocumentCharMaps& maps, fonts::ProgramBytes* programs) {
  for (const auto& [name, font] : fonts) scan_tounicode(font, maps, programs);
  for (const auto& [name, font] : fonts) {
    if (!font.has("ToUnicode")) scan_identity_type0(font, maps, programs);
  }
  for (const auto& [name, font] : fonts) {
    if (!font.has("ToUnicode")) scan_simple_program(font, maps);
  }
}

void scan_form_xobject_fonts(const pdf::Object& resources, DocumentCharMaps& maps,
                             std::set<pdf::ObjectId>& visited, fonts::ProgramBytes* programs) {
  // Depth-first in dictionary order, as a recursion would go, but with an
  // explicit stack: each frame is one /XObject dictionary and the next entry to
  // look at. The visited set lets every form in once per page.
  struct Frame {
    std::vector<std::pair<std::string, pdf::Object>> entries;
    std::size_t next = 0;
  };
  auto frame_of = [](const pdf::Object& res) {
    Frame f;
    // Resources without an /XObject dictionary give a frame with no entries, which the loop pops
    // on its next turn.
    if (auto xo = dict_entry(res, "XObject")) f.entries = xo->entries();
    return f;
  };
  std::vector<Frame> stack;
  stack.push_back(frame_of(resources));
  std::size_t forms = 0;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.entries.size()) {
      stack.pop_back();
      continue;
    }
    // The entry is copied and the index advanced before anything is pushed, because a push can
    // move the frames and leave top dangling.
    pdf::Object value = top.entries[top.next++].second;
    if (!value.is_reference()) continue;
    // Marked before the stream is opened, so a form that reaches itself through its own resources
    // is stopped at the second meeting.
    if (!visited.insert(*value.reference_id()).second) continue;
    if (++forms > kMaxFormsPerPage) return;
    pdf::Object s = value.resolved();
    if (!s.is_stream()) continue;
    auto st = s.stream_dict().get("Subtype");
    if (!st || st->name_bytes() != "Form") continue;
    auto form_res = dict_entry(s.stream_dict(), "Resources");
    if (!form_res) continue;
    if (auto f = form_res->get("Font")) scan_font_dictionaries(pdf::fonts_of_font_dict(*f), maps, programs);
    stack.push_back(frame_of(*form_res));  // may invalidate `top`
  }
}

// Gathers what can be read and skips what cannot: a failed page list gives an empty table, and a
// page whose fonts fail still has its forms walked.
DocumentCharMaps scan_document_char_maps(const pdf::Document& doc, fonts::ProgramBytes* programs) {
  DocumentCharMaps maps;
  auto pages = doc.pages();
  if (!pages.ok()) return maps;
  for (const auto& page : *pages) {
    auto fonts = doc.page_fonts(page);
    if (fonts.ok()) scan_font_dictionaries(*fonts, maps, programs);
    auto res = doc.page_resources(page);
    if (!res.ok()) continue;
    // Fresh for each page but shared by the page's own and inherited resources. A form used on
    // several pages is walked again, while its fonts are skipped where their numbers are already
    // in the table.
    std::set<pdf::ObjectId> visited;
    if (res->own) scan_form_xobject_fonts(*res->own, maps, visited, programs);
    for (const auto& d : res->inherited_dicts) scan_form_xobject_fonts(d, maps, visited, programs);
  }
  return maps;
}

}  // namespace folioscan::fonts::tounicode

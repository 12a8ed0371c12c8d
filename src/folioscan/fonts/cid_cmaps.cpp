// Embedded CID CMaps, W arrays, CIDToGIDMaps, embedded programs and the
// character maps of their cmap tables.
#include "folioscan/fonts/cid_cmaps.h"

#include <algorithm>
#include <set>

#include "base/text/white_space.h"
#include "folioscan/fonts/font_face.h"
#include "folioscan/fonts/font_log.h"
#include "folioscan/fonts/glyph_names.h"
#include "folioscan/fonts/tounicode_parser.h"
#include "folioscan/fonts/type1_encoding.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::tounicode {
namespace {

// An embedded CID CMap stops after this many insertions, and the W-array walk
// after this many distinct CIDs.
constexpr std::uint32_t kMaxCidInsertions = 65536;
constexpr std::size_t kMaxWArrayCids = 65536;
// FreeType's platform id of the Adobe encodings of Type 1 and CFF programs.
constexpr std::uint16_t kAdobePlatform = 7;

using U32 = std::u32string;

bool ws(char32_t c) { return base::text::is_white_space(c); }

// Accepts decimal digits with at most one leading plus. The limit is tested after each digit, so v
// cannot overflow: "65535" passes, while "65536", "12a" and a lone "+" give none.
std::optional<std::uint16_t> parse_cid_token(std::u32string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char32_t c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    if (v > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(v);
}

// Counts what remains between white space at both ends, for the guess of the code width in
// parse_embedded_cid_cmap.
std::size_t trimmed_len(std::u32string_view v) {
  while (!v.empty() && ws(v.front())) v.remove_prefix(1);
  while (!v.empty() && ws(v.back())) v.remove_suffix(1);
  return v.size();
}

}  // namespace

// Scans the text for section keywords and bracketed tokens instead of interpreting it as a
// program. All cidchar sections are read before the cidrange ones, so for a code in both the range
// wins, whatever their order in the text. Without a single mapping the result is none.
std::optional<CidCMap> parse_embedded_cid_cmap(std::string_view bytes) {
  auto v = fonts::text::decode_utf8(bytes);
  U32 t(v.begin(), v.end());
  auto find = [&](const char32_t* kw, std::size_t from) { return t.find(kw, from); };
  std::optional<int> codespace;
  if (auto b = find(U"begincodespacerange", 0); b != U32::npos) {
    if (auto e = find(U"endcodespacerange", b); e != U32::npos) {
      for (std::size_t i = b; i < e; ++i) {
        if (t[i] != '<') continue;
        int digits = 0;
        std::size_t j = i + 1;
        for (; j < e && t[j] != '>'; ++j) {
          char32_t c = t[j];
          if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) ++digits;
        }
        // Two hex digits make a byte and an odd count is rounded up: <FF> gives 1 and <FFFF> gives
        // 2. The last bracketed token of the first section decides.
        if (digits >= 1) codespace = (digits + 1) / 2;
        i = j;
      }
    }
  }
  CidCMap map;
  std::uint32_t insertions = 0;
  bool long_code = false;
  bool stop = false;
  // Counts insertions and not distinct codes, so ranges that keep overwriting the same codes are
  // bounded as well. Once `stop` is set, the loops of both section kinds end.
  auto insert = [&](std::uint16_t code, std::uint16_t cid) {
    if (insertions >= kMaxCidInsertions) {
      stop = true;
      return false;
    }
    ++insertions;
    map.code_to_cid[code] = cid;
    return true;
  };
  // cidchar sections.
  for (std::size_t p = 0; !stop;) {
    auto b = find(U"begincidchar", p);
    if (b == U32::npos) break;
    auto e = find(U"endcidchar", b + 12);
    if (e == U32::npos) break;
    // 12 is the length of "begincidchar"; the 13 further down is that of "begincidrange".
    std::size_t i = b + 12;
    while (!stop) {
      while (i < e && ws(t[i])) ++i;
      // Anything but an opening bracket ends this section, and the search goes on from its end
      // keyword.
      if (i >= e || t[i] != '<') break;
      std::size_t s = ++i;
      while (i < e && t[i] != '>') ++i;
      std::u32string_view code_s(t.data() + s, i - s);
      if (i < e) ++i;
      while (i < e && ws(t[i])) ++i;
      std::size_t ts = i;
      while (i < e && !ws(t[i])) ++i;
      std::u32string_view cid_s(t.data() + ts, i - ts);
      // More than two digits suggest a two-byte code. This counts only when no codespace range
      // gave a width.
      if (auto n = trimmed_len(code_s)) long_code = long_code || n > 2;
      auto code = parse_hex_u16(code_s);
      auto cid = parse_cid_token(cid_s);
      // An entry with an unreadable code or CID is skipped without ending the section.
      if (code && cid) insert(*code, *cid);
    }
    p = e;
  }
  // cidrange sections.
  for (std::size_t p = 0; !stop;) {
    auto b = find(U"begincidrange", p);
    if (b == U32::npos) break;
    auto e = find(U"endcidrange", b + 13);
    if (e == U32::npos) break;
    std::size_t i = b + 13;
    while (!stop) {
      while (i < e && ws(t[i])) ++i;
      if (i >= e || t[i] != '<') break;
      std::size_t s = ++i;
      while (i < e && t[i] != '>') ++i;
      std::u32string_view lo_s(t.data() + s, i - s);
      if (i < e) ++i;
      if (auto n = trimmed_len(lo_s)) long_code = long_code || n > 2;
      while (i < e && ws(t[i])) ++i;
      if (i >= e || t[i] != '<') continue;  // entry dropped, walk goes on from here
      s = ++i;
      while (i < e && t[i] != '>') ++i;
      std::u32string_view hi_s(t.data() + s, i - s);
      if (i < e) ++i;
      while (i < e && ws(t[i])) ++i;
      std::size_t ts = i;
      while (i < e && !ws(t[i])) ++i;
      std::u32string_view cid_s(t.data() + ts, i - ts);
      auto lo = parse_hex_u16(lo_s), hi = parse_hex_u16(hi_s);
      auto cid = parse_cid_token(cid_s);
      // A reversed range adds nothing. Otherwise the CID rises with the code: <0020> <0022> 5 maps
      // 20, 21 and 22 to 5, 6 and 7.
      if (lo && hi && cid && *hi >= *lo) {
        std::uint32_t c = *cid;
        // The counter has 32 bits because a 16-bit one would wrap at FFFF and never pass *hi.
        for (std::uint32_t code = *lo; code <= *hi; ++code) {
          if (!insert(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(c))) break;
          c = std::min<std::uint32_t>(c + 1, 0xFFFF);
        }
      }
    }
    p = e;
  }
  if (map.code_to_cid.empty()) return std::nullopt;
  // A declared codespace wins. Without one, <0041> gives 2 bytes and <41> gives 1.
  map.code_bytes = codespace ? static_cast<std::uint8_t>(*codespace) : (long_code ? 2 : 1);
  return map;
}

// Collects the CIDs that the W array names and tests whether their median is at least 65. The
// array mixes two forms, "c [w1 w2 ...]" and "first last w". For [1 [500 600] 10 12 400] the CIDs
// are 1, 2, 10, 11, 12; the median is 10 and the answer false. For [65 90 500] the element at
// index 13 is 78 and the answer true.
bool w_array_cids_look_like_unicode(const pdf::Object& cid_font) {
  auto w = cid_font.get("W");
  if (!w || !w->is_array()) return false;
  auto items = w->items();
  std::set<std::uint16_t> cids;
  std::size_t p = 0;
  while (p < items.size() && cids.size() < kMaxWArrayCids) {
    auto c = items[p].as_integer();
    // An item that is no integer cannot start an entry, so the walk moves one item on to find the
    // next start.
    if (!c) {
      ++p;
      continue;
    }
    auto c16 = static_cast<std::uint16_t>(*c & 0xFFFF);
    if (p + 1 >= items.size()) {
      cids.insert(c16);
      ++p;
      continue;
    }
    const auto& next = items[p + 1];
    if (next.is_array()) {
      // Only the number of widths matters: each stands for one CID, counted up from c.
      std::size_t n = next.size();
      for (std::size_t k = 0; k < n && cids.size() < kMaxWArrayCids; ++k) {
        cids.insert(static_cast<std::uint16_t>(c16 + k));
      }
      p += 2;
    } else if (p + 2 < items.size()) {
      if (auto e = next.as_integer()) {
        auto e16 = static_cast<std::uint16_t>(*e & 0xFFFF);
        // The wider counter lets a range ending at FFFF finish. A range whose first CID is above
        // its last adds nothing.
        for (std::uint32_t x = c16; x <= e16 && cids.size() < kMaxWArrayCids; ++x) {
          cids.insert(static_cast<std::uint16_t>(x));
        }
      }
      p += 3;
    } else {
      // Too few items are left for the three-item form. Stepping by one lets the final item be
      // handled as a last lone CID.
      ++p;
    }
  }
  if (cids.empty()) return false;
  auto it = cids.begin();
  // The set is sorted and free of duplicates, so its middle element is the median, the upper of
  // the two for an even count.
  std::advance(it, static_cast<std::ptrdiff_t>(cids.size() / 2));
  return *it >= 65;
}

// The stream holds one big-endian 16-bit glyph id per CID, so the index into the table is the CID:
// bytes 2 and 3 of 00 05 give CID 1 glyph 5. An odd last byte is ignored. An entry that is not a
// stream, such as a name, gives none.
std::optional<std::vector<std::uint16_t>> read_cid_to_gid_map(const pdf::Object& cid_font) {
  auto m = cid_font.get("CIDToGIDMap");
  if (!m) return std::nullopt;
  pdf::Object s = m->resolved();
  if (!s.is_stream()) return std::nullopt;
  auto data = s.stream_data(kMaxCMapStreamBytes);
  if (!data.ok() || data->size() < 2) return std::nullopt;
  std::vector<std::uint16_t> table(data->size() / 2);
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Without the casts to unsigned char, bytes from 80 up could be sign-extended and spoil the
    // other half.
    table[i] = static_cast<std::uint16_t>((static_cast<unsigned char>((*data)[2 * i]) << 8) |
                                          static_cast<unsigned char>((*data)[2 * i + 1]));
  }
  return table;
}

bool cid_to_gid_map_is_identity(const pdf::Object& cid_font) {
  auto m = cid_font.get("CIDToGIDMap");
  // A missing entry means Identity, the default in PDF.
  if (!m) return true;
  auto n = m->resolved().name_bytes();
  return n && *n == "Identity";
}

std::optional<std::string> font_subtype(const pdf::Object& dict) {
  auto s = dict.get("Subtype");
  if (!s) return std::nullopt;
  return s->name_bytes();
}

// Both the array and its element may be references, so each is resolved before its type is tested.
// Elements after the first are ignored.
std::optional<pdf::Object> first_descendant_font(const pdf::Object& font) {
  auto d = font.get("DescendantFonts");
  if (!d) return std::nullopt;
  pdf::Object a = d->resolved();
  if (!a.is_array() || a.size() == 0) return std::nullopt;
  pdf::Object first = a.at(0).resolved();
  if (!first.is_dictionary()) return std::nullopt;
  return first;
}

// With Identity-H and Identity-V the two-byte codes are themselves the CIDs. Under any other
// encoding a code would first need a code-to-CID map, so no font is returned.
std::optional<pdf::Object> identity_descendant_font(const pdf::Object& font) {
  auto e = font.get("Encoding");
  if (!e) return std::nullopt;
  auto n = e->resolved().name_bytes();
  if (!n || (*n != "Identity-H" && *n != "Identity-V")) return std::nullopt;
  return first_descendant_font(font);
}

std::optional<pdf::Object> embedded_font_program(const pdf::Object& font) {
  auto fd = font.get("FontDescriptor");
  if (!fd) return std::nullopt;
  pdf::Object d = fd->resolved();
  if (!d.is_dictionary()) return std::nullopt;
  for (const char* key : {"FontFile2", "FontFile3"}) {
    auto v = d.get(key);
    // The first key that holds a reference decides: if FontFile2 refers to something that is no
    // stream, FontFile3 is not tried.
    if (!v || !v->is_reference()) continue;
    pdf::Object s = v->resolved();
    if (!s.is_stream()) return std::nullopt;
    return s;
  }
  return std::nullopt;
}

// A Type0 font keeps its program in the descendant font's descriptor, other fonts in their own. A
// font without a Subtype gives none.
std::optional<pdf::Object> font_program_for_cmap(const pdf::Object& font) {
  auto sub = font_subtype(font);
  if (!sub) return std::nullopt;
  if (*sub == "Type0") {
    auto d = identity_descendant_font(font);
    if (!d) return std::nullopt;
    return embedded_font_program(*d);
  }
  return embedded_font_program(font);
}

// Falls back to the undecoded bytes when decoding fails or yields nothing, under the same size
// cap.
std::optional<std::string> stream_bytes(const pdf::Object& stream, std::optional<std::size_t> limit) {
  std::size_t cap = limit.value_or(pdf::kMaxStreamBytes);
  auto decoded = stream.stream_data(cap);
  if (decoded.ok() && !decoded->empty()) return std::move(decoded).value();
  // Data over the cap is refused outright and must not come back through the raw bytes.
  if (!decoded.ok() && decoded.error().kind == ErrorKind::LimitExceeded) return std::nullopt;
  auto raw = stream.raw_stream_data(cap);
  if (!raw.ok()) return std::nullopt;
  return std::move(raw).value();
}

std::optional<std::string> font_program_bytes(const pdf::Object& font) {
  auto s = font_program_for_cmap(font);
  if (!s) return std::nullopt;
  return stream_bytes(*s, fonts::kMaxFontProgramBytes);
}

// Inverts the face's Unicode cmap tables into glyph to code. Platform 0 and the Windows encodings
// 0, 1 and 10 are taken, the last only in formats 12 and 13. Tables such as Macintosh Roman are
// left out because their codes are not Unicode values.
ReverseCmap reverse_cmap_of_face(const fonts::FontFace& face) {
  ReverseCmap rev;
  for (const auto& t : face.cmaps()) {
    bool ok = t.platform == 0 || (t.platform == 3 && (t.encoding == 0 || t.encoding == 1)) ||
              (t.platform == 3 && t.encoding == 10 && (t.format == 12 || t.format == 13));
    if (!ok) continue;
    face.for_each_code(t, [&](std::uint32_t code, std::uint32_t glyph) {
      // The codes are later written out as characters by utf8_of, so a value that is no character
      // code is left out here.
      if (!fonts::text::is_scalar(code)) return;
      rev.emplace(glyph, code);
    });
  }
  return rev;
}

// Tries a cmap character outside the private use area first, then the glyph name, and last the
// private use character. A glyph at U+F041 named "A" thus gives "A", while one without a usable
// name keeps U+F041.
std::optional<std::string> glyph_text_from_program(const fonts::FontFace& face, const ReverseCmap& rev,
                                                   std::uint32_t glyph) {
  auto it = rev.find(glyph);
  bool pua = false;
  if (it != rev.end()) {
    if (it->second < 0xE000 || it->second > 0xF8FF) return fonts::text::utf8_of(it->second);
    pua = true;
  }
  if (auto name = face.glyph_name(glyph)) {
    if (auto t = fonts::glyph_names::glyph_name_to_text(*name)) return t;
  }
  if (pua) return fonts::text::utf8_of(it->second);
  return std::nullopt;
}

std::optional<std::unordered_map<std::uint32_t, std::string>> glyph_text_map(const fonts::FontFace& face) {
  auto rev = reverse_cmap_of_face(face);
  std::unordered_map<std::uint32_t, std::string> out;
  auto visit = [&](std::uint32_t g) {
    if (out.count(g)) return;
    if (auto t = glyph_text_from_program(face, rev, g)) out.emplace(g, std::move(*t));
  };
  for (std::uint32_t g = 0; g < face.glyph_count(); ++g) visit(g);
  // Picks up glyph ids that the cmap names but the glyph count does not cover; visit skips those
  // already present.
  for (const auto& [g, cp] : rev) visit(g);
  if (out.empty()) return std::nullopt;
  return out;
}

// Here the codes of the map are glyph ids, unlike in truetype_simple_font_cmap, where they are
// character codes.
std::optional<CMap> truetype_gid_cmap(std::string_view program) {
  auto face = fonts::FontFace::open(program, 0);
  if (!face) return std::nullopt;
  auto texts = glyph_text_map(*face);
  if (!texts) return std::nullopt;
  fonts::log::debug(fonts::log::tounicode(), "TrueType cmap: {} GID→Unicode entries", texts->size());
  CMap map;
  for (auto& [g, t] : *texts) {
    // Glyph ids above FFFF do not fit the 16-bit keys and are left out.
    if (g <= 0xFFFF) map.code_texts[static_cast<std::uint16_t>(g)] = std::move(t);
  }
  map.code_length = 2;
  fill_sequential_code_gaps(map);
  return map;
}

// Symbol fonts place byte codes at F000 to F0FF, so U+F041 becomes U+0041, "A". Longer texts and
// other characters are returned unchanged.
std::string fold_symbol_pua_text(std::string t) {
  auto c = fonts::text::single_char(t);
  if (c != 0xFFFFFFFF && c >= 0xF000 && c <= 0xF0FF) return fonts::text::utf8_of(c - 0xF000);
  return t;
}

bool encoding_entry_given(const pdf::Object& font) {
  auto e = font.get("Encoding");
  // A reference counts as given without being resolved.
  return e && (e->is_name() || e->is_dictionary() || e->is_reference());
}

// Goes from code to glyph to glyph name to text, for programs that are bare CFF. The keys are
// one-byte character codes.
std::optional<CMap> cff_builtin_encoding_cmap(std::string_view program) {
  auto face = fonts::FontFace::open(program, 0);
  if (!face || !face->is_bare_cff()) return std::nullopt;
  // FreeType presents the program's encoding (standard, expert or its own) as
  // the one charmap of the Adobe platform; the Unicode one it makes up from
  // the glyph names says nothing about the codes.
  const fonts::CmapSubtable* encoding = nullptr;
  for (const auto& t : face->cmaps()) {
    if (t.platform == kAdobePlatform) encoding = &t;
  }
  if (!encoding) return std::nullopt;
  std::vector<std::pair<std::uint8_t, std::string>> entries;
  for (std::uint32_t c = 0; c <= 255; ++c) {
    const std::uint32_t g = face->glyph_of(*encoding, c);
    // Glyph 0 is the missing glyph, so the program does not encode this code.
    if (g == 0) continue;
    if (auto name = face->glyph_name(g)) entries.emplace_back(static_cast<std::uint8_t>(c), std::move(*name));
  }
  // The texts a Type 1 program's encoding gives the same names.
  CMap map;
  for (auto& [c, t] : fonts::program_encoding_texts(entries, {}, std::nullopt)) {
    map.code_texts[c] = std::move(t);
  }
  if (map.code_texts.empty()) return std::nullopt;
  fonts::log::debug(fonts::log::tounicode(), "CFF built-in encoding: {} code→Unicode entries", map.code_texts.size());
  map.code_length = 1;
  fill_sequential_code_gaps(map);
  return map;
}

// Maps each one-byte code to a glyph through one cmap subtable, then to the text that
// glyph_text_map found for the glyph. Only the first step depends on the chosen table, so a
// Macintosh table serves here although reverse_cmap_of_face passes it over.
std::optional<CMap> truetype_simple_font_cmap(std::string_view program) {
  auto face = fonts::FontFace::open(program, 0);
  if (!face) return std::nullopt;
  auto texts = glyph_text_map(*face);
  if (!texts) return std::nullopt;
  CMap map;
  const fonts::CmapSubtable* chosen = nullptr;
  // In order of preference: Macintosh Roman, Windows symbol, Windows Unicode. The first one
  // present is used alone, even if it lacks some codes.
  for (auto want : {std::pair<int, int>{1, 0}, {3, 0}, {3, 1}}) {
    for (const auto& t : face->cmaps()) {
      if (t.platform == want.first && t.encoding == want.second) {
        chosen = &t;
        break;
      }
    }
    if (chosen) break;
  }
  if (chosen) {
    bool symbol = chosen->platform == 3 && chosen->encoding == 0;
    for (std::uint32_t c = 32; c <= 255; ++c) {
      // A symbol table is asked at F000 plus the code, so code 41 is looked up as F041.
      // fold_symbol_pua_text takes the same offset off the text below.
      std::uint32_t g = face->glyph_of(*chosen, symbol ? 0xF000 + c : c);
      if (g == 0) continue;
      auto it = texts->find(g);
      if (it != texts->end()) map.code_texts[static_cast<std::uint16_t>(c)] = fold_symbol_pua_text(it->second);
    }
  } else {
    // With none of the three tables, glyph ids below 256 serve as the codes themselves.
    for (auto& [g, t] : *texts) {
      if (g < 256) map.code_texts[static_cast<std::uint16_t>(g)] = t;
    }
  }
  if (map.code_texts.empty()) return std::nullopt;
  fonts::log::debug(fonts::log::tounicode(), "TrueType simple cmap: {} code→Unicode entries",
                   map.code_texts.size());
  map.code_length = 1;
  fill_sequential_code_gaps(map);
  return map;
}

}  // namespace folioscan::fonts::tounicode

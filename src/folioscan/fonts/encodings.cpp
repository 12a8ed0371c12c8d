// Base encodings, Differences arrays, the built-in symbolic encoding rule and
// the standard-14 widths.
#include "folioscan/fonts/encodings.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "folioscan/fonts/base_encoding_tables.h"
#include "folioscan/fonts/font_log.h"
#include "folioscan/fonts/glyph_names.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/pdf/object.h"

namespace folioscan::fonts {
namespace {

// Maps the one-byte codes of simple fonts to characters and supplies widths for the standard
// fonts. font_encoding_differences fetches the /Encoding dictionary and hands it to
// parse_encoding_dictionary, which walks the Differences and files each name under its code, by
// text, by glyph number or as unmapped. builtin_symbolic_encoding and the width functions share
// standard14_metrics, so they agree on which font a BaseFont name means. Nothing is kept between
// calls, and a missing answer is an empty optional or a null pointer.
template <std::size_t N>
std::optional<char32_t> pair_lookup(const CodeCharPair (&pairs)[N], std::uint8_t code) {
  // The pairs must be sorted by code. The search stops at the first code not below the wanted one,
  // so the equality test afterwards tells a hit from a gap.
  auto it = std::lower_bound(std::begin(pairs), std::end(pairs), code,
                             [](const CodeCharPair& p, std::uint8_t c) { return p.code < c; });
  if (it == std::end(pairs) || it->code != code) return std::nullopt;
  return static_cast<char32_t>(it->ch);
}

// Windows-1252 for 0x80..0x9F; 0 where the code page leaves a byte undefined.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string hex2(std::uint8_t c) {
  static const char* d = "0123456789ABCDEF";
  return {d[c >> 4], d[c & 15]};
}

}  // namespace

std::optional<char32_t> base_encoding_char(BaseEncodingId base, std::uint8_t code) {
  // The four tables picked here are indexed directly by the byte, so each needs 256 entries. The
  // two symbolic encodings are sparse pair lists and return from inside the switch.
  const std::uint32_t* table = nullptr;
  switch (base) {
    case BaseEncodingId::Standard: table = kStandardEncoding; break;
    case BaseEncodingId::WinAnsi: table = kWinAnsiEncoding; break;
    case BaseEncodingId::MacRoman: table = kMacRomanEncoding; break;
    case BaseEncodingId::MacExpert: table = kMacExpertEncoding; break;
    case BaseEncodingId::Symbol: return pair_lookup(kSymbolEncodingPairs, code);
    case BaseEncodingId::ZapfDingbats: return pair_lookup(kZapfDingbatsEncodingPairs, code);
  }
  if (!table || table[code] == kNoChar) return std::nullopt;
  return static_cast<char32_t>(table[code]);
}

// Matching is exact and case-sensitive. The two symbolic encodings are not recognised here;
// builtin_symbolic_encoding compares their names itself.
std::optional<BaseEncodingId> base_encoding_from_name(std::string_view n) {
  if (n == "StandardEncoding") return BaseEncodingId::Standard;
  if (n == "WinAnsiEncoding") return BaseEncodingId::WinAnsi;
  if (n == "MacRomanEncoding") return BaseEncodingId::MacRoman;
  if (n == "MacExpertEncoding") return BaseEncodingId::MacExpert;
  return std::nullopt;
}

const char* base_encoding_name(BaseEncodingId id) {
  switch (id) {
    case BaseEncodingId::Standard: return "StandardEncoding";
    case BaseEncodingId::WinAnsi: return "WinAnsiEncoding";
    case BaseEncodingId::MacRoman: return "MacRomanEncoding";
    case BaseEncodingId::MacExpert: return "MacExpertEncoding";
    case BaseEncodingId::Symbol: return "SymbolEncoding";
    case BaseEncodingId::ZapfDingbats: return "ZapfDingbatsEncoding";
  }
  return "";
}

char32_t byte_to_char_cp1252(std::uint8_t b, bool use_cp1252) {
  // 0x80 gives U+20AC, while 0x81, a zero in the table, falls through and stays U+0081 like a
  // Latin-1 byte.
  if (use_cp1252 && b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0) return kCp1252High[b - 0x80];
  return b;
}

std::string fix_c1_controls_cp1252(std::string t, bool use_cp1252) {
  if (!use_cp1252) return t;
  // C1 controls are 0xC2 0x80..0x9F in UTF-8.
  bool any = false;
  // The lead byte 0xC2 also starts U+00A0..U+00BF, so the byte after it decides: 0xC2 0x92 counts,
  // 0xC2 0xA9 does not. The length test keeps a trailing 0xC2 from reading past the end.
  for (std::size_t i = t.find('\xC2'); i != std::string::npos && i + 1 < t.size() && !any; i = t.find('\xC2', i + 1)) {
    const auto b = static_cast<unsigned char>(t[i + 1]);
    any = b >= 0x80 && b <= 0x9F;
  }
  if (!any) return t;
  std::string out;
  for (char32_t c : fonts::text::decode_utf8(t)) {
    // U+0092 becomes U+2019; a control whose byte the code page leaves undefined is written back
    // unchanged.
    fonts::text::append_utf8(out, (c >= 0x80 && c <= 0x9F) ? byte_to_char_cp1252(static_cast<std::uint8_t>(c), true) : c);
  }
  return out;
}

// True when the text says no more than the code itself would: the same character, its mirror
// image, or its StandardEncoding character. Code 0x28 "(" with the text ")" is therefore trivial.
// Text that is not exactly one character never is.
bool is_trivial_code_text(std::uint8_t code, std::string_view t) {
  auto c = fonts::text::single_char(t);
  if (c == 0xFFFFFFFF) return false;
  if (c == code) return true;
  if (static_cast<std::uint32_t>(u_charMirror(code)) == c && u_isMirrored(code)) return true;
  auto s = base_encoding_char(BaseEncodingId::Standard, code);
  return s && *s == c;
}

std::optional<std::string> encoding_name(const pdf::Object& font) {
  auto e = font.get("Encoding");
  if (!e) return std::nullopt;
  return e->resolved().name_bytes();
}

std::optional<EncodingDifferences> font_encoding_differences(const pdf::Object& font) {
  auto e = font.get("Encoding");
  if (!e) return std::nullopt;
  std::optional<std::string> base_font;
  // Needed only for aptos_glyph_fallback; without it the dictionary is still parsed and that
  // fallback stays off.
  if (auto bf = font.get("BaseFont")) base_font = bf->name_bytes();
  if (e->is_dictionary()) return parse_encoding_dictionary(*e, base_font);
  if (e->is_reference()) {
    pdf::Object d = e->resolved();
    if (!d.is_dictionary()) return std::nullopt;
    return parse_encoding_dictionary(d, base_font);
  }
  return std::nullopt;
}

std::optional<EncodingDifferences> parse_encoding_dictionary(
    const pdf::Object& enc, const std::optional<std::string>& base_font) {
  std::optional<BaseEncodingId> base;
  if (auto be = enc.get("BaseEncoding")) {
    // An unrecognised name leaves base empty, just as if the entry were absent.
    if (auto n = be->resolved().name_bytes()) base = base_encoding_from_name(*n);
  }
  std::vector<pdf::Object> diffs;
  if (auto d = enc.get("Differences")) {
    pdf::Object a = d->resolved();
    if (a.is_array()) diffs = a.items();
  }
  // A recognised base alone is enough for a result, whose per-code maps are then empty.
  if (!base && diffs.empty()) return std::nullopt;
  EncodingDifferences r;
  r.base_encoding = base;
  // The running code: an integer sets it, and each name takes it and moves it on. [65 /A /B 97 /a]
  // names 65, 66 and 97; names ahead of any integer start at 0.
  std::uint8_t c = 0;
  std::uint32_t ligatures = 0;
  auto& log = fonts::log::extractor_fonts();
  for (const auto& el : diffs) {
    if (auto i = el.as_integer()) {
      // Only the low eight bits count, so 321 lands on code 65.
      c = static_cast<std::uint8_t>(*i & 0xFF);
      continue;
    }
    auto name_bytes = el.name_bytes();
    // An element that is neither integer nor name is skipped without advancing the code.
    if (!name_bytes) continue;
    std::string name = fonts::text::lossy_utf8(*name_bytes);
    // Recorded before the name is looked up, so the set also holds codes whose names give no text.
    r.named_codes.insert(c);
    auto txt = fonts::glyph_names::glyph_name_to_text(name);
    if (!txt) {
      if (auto a = aptos_glyph_fallback(name, base_font)) txt = fonts::text::utf8_of(*a);
    }
    if (txt) {
      auto sc = fonts::text::single_char(*txt);
      // Ligatures are counted for the log only; the result does not depend on this flag.
      bool lig = (sc != 0xFFFFFFFF && sc >= 0xFB00 && sc <= 0xFB04) || fonts::text::char_count(*txt) >= 2;
      if (lig) {
        fonts::log::debug(log, "  Differences: code=0x{} glyph={} (ligature)", hex2(c), name);
        ++ligatures;
      }
    }
    // A code can be named more than once, so every trace of the earlier name goes first and the
    // last one wins. Without this, [65 /A 65 /g17] would leave 65 both as the character A and as a
    // glyph-number code.
    r.code_to_char.erase(c);
    r.code_to_text.erase(c);
    r.code_to_glyph.erase(c);
    r.unmapped_glyphs.erase(c);
    r.gid_codes.erase(std::remove(r.gid_codes.begin(), r.gid_codes.end(), c), r.gid_codes.end());
    r.gid_glyphs.erase(std::remove_if(r.gid_glyphs.begin(), r.gid_glyphs.end(),
                                      [&](const auto& p) { return p.first == c; }),
                       r.gid_glyphs.end());
    if (!txt) {
      // Names shaped like a glyph number are kept apart from other unknown names, since a
      // ToUnicode map may still decode them.
      if (parse_gid_glyph_name(name)) {
        r.gid_codes.push_back(c);
        r.gid_glyphs.emplace_back(c, name);
      } else {
        r.unmapped_glyphs[c] = name;
      }
      fonts::log::debug(log, "  Differences: code=0x{} glyph={} (unmapped)", hex2(c), name);
    } else if (auto sc = fonts::text::single_char(*txt); sc != 0xFFFFFFFF) {
      r.code_to_char[c] = static_cast<char32_t>(sc);
      r.code_to_glyph[c] = name;
    } else {
      // Text that is not a single character cannot fit code_to_char, so it is held as a string; a
      // code is in one of the two maps, never both.
      r.code_to_text[c] = *txt;
      r.code_to_glyph[c] = name;
    }
    // The cast makes the code after 255 wrap to 0.
    c = static_cast<std::uint8_t>(c + 1);
  }
  if (ligatures) {
    fonts::log::debug(log, "  Differences: {} total entries, {} ligatures",
                     r.code_to_char.size() + r.code_to_text.size(), ligatures);
  }
  if (!r.gid_codes.empty()) {
    fonts::log::debug(log, "  Differences: {} gid-encoded glyphs (decodable only via ToUnicode)",
                     r.gid_codes.size());
  }
  return r;
}

std::optional<std::pair<std::uint16_t, bool>> parse_gid_glyph_name(std::string_view name) {
  // The first matching prefix decides, so the bare "g" must come after "glyph" and "gid". Tried
  // earlier, it would leave "lyph12" from "glyph12" and fail on the first letter.
  static const char* const kPrefixes[] = {"glyph", "index", "gid", "cid", "g", "G"};
  for (const char* p : kPrefixes) {
    std::string_view pre(p);
    if (name.substr(0, pre.size()) != pre) continue;
    std::string_view rest = name.substr(pre.size());
    if (rest.empty()) return std::nullopt;
    std::uint32_t v = 0;
    for (char ch : rest) {
      if (ch < '0' || ch > '9') return std::nullopt;
      v = v * 10 + static_cast<std::uint32_t>(ch - '0');
      // Checked after each digit, so v is at most 65535 before it is multiplied and cannot
      // overflow however long the name is. "g65535" passes, "g65536" does not.
      if (v > 0xFFFF) return std::nullopt;
    }
    return std::make_pair(static_cast<std::uint16_t>(v), pre == "cid");
  }
  return std::nullopt;
}

std::optional<char32_t> aptos_glyph_fallback(std::string_view glyph,
                                             const std::optional<std::string>& base_font) {
  if (!base_font) return std::nullopt;
  std::string_view fam = *base_font;
  if (auto plus = fam.find('+'); plus != std::string_view::npos) fam = fam.substr(plus + 1);
  // The whole family name must match once a subset prefix is cut: "ABCDEF+Aptos" qualifies,
  // "Aptos-Bold" does not.
  if (fam.size() != 5 || fonts::text::to_lower(fam) != "aptos") return std::nullopt;
  if (glyph == "g431") return char32_t{0xFB00};
  return std::nullopt;
}

std::optional<BaseEncodingId> builtin_symbolic_encoding(const pdf::Object& font) {
  auto bf = font.get("BaseFont");
  if (!bf) return std::nullopt;
  auto name = bf->name_bytes();
  if (!name) return std::nullopt;
  const auto* t = standard14_metrics(fonts::text::lossy_utf8(*name));
  if (!t) return std::nullopt;
  std::optional<BaseEncodingId> cand;
  std::string_view tn = t->name;
  // Compared with the table's own name, so aliases such as "SymbolMT" have already been folded
  // together.
  if (tn == "Symbol") cand = BaseEncodingId::Symbol;
  if (tn == "ZapfDingbats") cand = BaseEncodingId::ZapfDingbats;
  if (!cand) return std::nullopt;
  auto en = encoding_name(font);
  if (!en) return cand;
  if (*cand == BaseEncodingId::Symbol && *en == "SymbolEncoding") return cand;
  if (*cand == BaseEncodingId::ZapfDingbats && *en == "ZapfDingbatsEncoding") return cand;
  // Any other encoding name, WinAnsiEncoding for instance, rules out the built-in encoding.
  return std::nullopt;
}

const Standard14Metrics* standard14_metrics(std::string_view base_font) {
  std::string_view n = base_font;
  // Only a tag of six capitals is cut, as in "ABCDEF+Symbol". This matters most for the symbolic
  // fonts below, which are compared whole rather than by substring.
  if (auto plus = n.find('+'); plus == 6) {
    bool caps = std::all_of(n.begin(), n.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
    if (caps) n = n.substr(7);
  }
  std::string l = fonts::text::to_lower(n);
  auto has = [&](const char* w) { return l.find(w) != std::string::npos; };
  auto table = [](std::string_view name) -> const Standard14Metrics* {
    for (const auto& t : kStandard14Tables) {
      if (name == t.name) return &t;
    }
    return nullptr;
  };
  bool bold = has("bold"), italic = has("italic") || has("oblique");
  // Courier styles share one table and Helvetica ignores italic, because those variants have equal
  // widths. "Arial-BoldItalicMT" thus gets Helvetica-Bold.
  if (has("courier")) return table("Courier");
  if (has("helvetica") || has("arial")) return table(bold ? "Helvetica-Bold" : "Helvetica");
  if (has("times")) {
    if (bold && italic) return table("Times-BoldItalic");
    if (bold) return table("Times-Bold");
    if (italic) return table("Times-Italic");
    return table("Times-Roman");
  }
  if (l == "symbol" || l == "symbolmt" || l == "symbolitc") return table("Symbol");
  if (l == "dingbats" || l == "zapfdingbats" || l == "itczapfdingbats" || l == "zapfdingbatsitc") {
    return table("ZapfDingbats");
  }
  return nullptr;
}

std::optional<std::uint16_t> standard14_char_width(std::string_view base_font, char32_t c) {
  const auto* t = standard14_metrics(base_font);
  if (!t) return std::nullopt;
  // Soft hyphen and no-break space borrow the widths of hyphen and space. This must precede the
  // search, which needs pairs sorted by character.
  if (c == 0xAD) c = 0x2D;
  if (c == 0xA0) c = 0x20;
  auto end = t->pairs + t->count;
  auto it = std::lower_bound(t->pairs, end, c, [](const CharWidth& p, char32_t x) { return p.ch < x; });
  if (it == end || it->ch != c) return std::nullopt;
  return it->width;
}

std::uint16_t standard14_text_width(std::string_view base_font, std::string_view t,
                                    std::uint16_t start) {
  std::uint32_t sum = start;
  for (char32_t c : fonts::text::decode_utf8(t)) {
    // A character without a known width counts as 500, so three characters in an unknown font add
    // 1500 to start. The sum is capped at 0xFFFF inside the loop, before it could wrap.
    sum += standard14_char_width(base_font, c).value_or(500);
    if (sum > 0xFFFF) return 0xFFFF;
  }
  return static_cast<std::uint16_t>(sum);
}

}  // namespace folioscan::fonts

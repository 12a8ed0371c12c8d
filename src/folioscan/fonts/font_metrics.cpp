// Widths from /Widths, /W and /DW, and the standard-14 fallback.
#include "folioscan/fonts/font_metrics.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "folioscan/fonts/cid_cmaps.h"
#include "folioscan/fonts/encodings.h"
#include "folioscan/fonts/font_log.h"
#include "folioscan/fonts/font_object_routines.h"
#include "folioscan/fonts/program_glyphs.h"
#include "folioscan/fonts/tounicode_parser.h"
#include "folioscan/fonts/type1_encoding.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts {
namespace {

// The codes of a one-byte font.
constexpr std::size_t kByteCodes = 256;

// Integers keep their low 16 bits, so 65537 becomes 1 and -1 becomes 65535. Reals are clamped to
// 0..65535 and lose their fraction, so 499.9 becomes 499.
std::optional<std::uint16_t> width_value(const pdf::Object& o) {
  if (auto i = o.as_integer()) return static_cast<std::uint16_t>(*i & 0xFFFF);
  if (auto r = o.as_real()) {
    // NaN is caught first because std::clamp would pass it through, and converting it to an
    // integer is undefined.
    double v = std::isnan(*r) ? 0 : std::clamp(*r, 0.0, 65535.0);
    return static_cast<std::uint16_t>(v);
  }
  return std::nullopt;
}

// The font's own ToUnicode map, when it has one that parses.
std::optional<fonts::tounicode::CMap> own_tounicode_map(const pdf::Object& font) {
  auto tu = font.get("ToUnicode");
  if (!tu) return std::nullopt;
  pdf::Object stream = tu->resolved();
  if (!stream.is_stream()) return std::nullopt;
  auto bytes = fonts::tounicode::stream_bytes(stream, fonts::tounicode::kMaxCMapStreamBytes);
  if (!bytes) return std::nullopt;
  return fonts::tounicode::parse_cmap(*bytes);
}

// The lowest code whose ToUnicode text is one space.
std::optional<std::uint16_t> space_code(const fonts::tounicode::CMap& map) {
  std::optional<std::uint16_t> best;
  auto consider = [&](std::uint32_t code) {
    if (code > 0xFFFF || (best && code >= *best)) return;
    // Each candidate is put to lookup() again, so a code that lookup() answers with another text
    // is dropped even if one table entry calls it a space.
    if (map.lookup(static_cast<std::uint16_t>(code)).text == " ") best = static_cast<std::uint16_t>(code);
  };
  for (const auto& [code, text] : map.code_texts)
    if (text == " ") consider(code);
  for (const auto& r : map.ranges) {
    // The first two tests keep both subtractions from going below zero. A range with start 1, end
    // 9 and first_char U+001E reaches the space after two steps, so its candidate is code 3.
    if (r.end >= r.start && r.first_char <= U' ' && U' ' - r.first_char <= static_cast<std::uint32_t>(r.end - r.start))
      consider(r.start + (U' ' - r.first_char));
  }
  return best;
}

// The word-space width of a composite font. Its space is where the ToUnicode map says,
// not at CID 32, which many subset fonts give to a letter or a sign: a CID the map gives
// another text is no candidate. Without a map the conventional CIDs 32 and 3 stand.
std::uint16_t cid_space_width(const FontMetrics& m, const pdf::Object& font) {
  const auto map = own_tounicode_map(font);
  if (map) {
    // A mapped space that has no width of its own takes the default width, so `default_width` must
    // be set before this function is called.
    if (auto code = space_code(*map)) {
      auto it = m.widths.find(*code);
      return it != m.widths.end() ? it->second : m.default_width;
    }
  }
  for (std::uint16_t cid : {std::uint16_t{32}, std::uint16_t{3}}) {
    if (map && map->lookup(cid).mapped()) continue;  // another text than a space
    if (auto it = m.widths.find(cid); it != m.widths.end()) return it->second;
  }
  // A quarter of the default width stands in for a space: 1000 gives 250, and so does a default of
  // zero.
  return m.default_width ? static_cast<std::uint16_t>(m.default_width / 4) : 250;
}

// The entry may be direct or a reference. A real is refused rather than rounded, and an integer
// keeps only its low 16 bits.
std::optional<std::uint16_t> int_entry(const pdf::Object& d, std::string_view key) {
  auto v = d.get(key);
  if (!v) return std::nullopt;
  auto i = v->resolved().as_integer();
  if (!i) return std::nullopt;
  return static_cast<std::uint16_t>(*i & 0xFFFF);
}

std::string name_text(const pdf::Object& font, std::string_view key) {
  auto n = object_as_name(font.get(key));
  return n ? fonts::text::lossy_utf8(*n) : std::string();
}

void log_font_line(const std::string& key, const pdf::Object& font) {
  std::string enc = "none";
  if (auto e = font.get("Encoding")) {
    if (auto n = e->name_bytes()) {
      enc = fonts::text::lossy_utf8(*n);
    } else if (e->is_dictionary()) {
      enc = "dict";
    } else if (e->is_reference()) {
      enc = "ref(dict)";
    } else {
      enc = pdf::object_kind_name(e->kind());
    }
  }
  fonts::log::debug(fonts::log::extractor_fonts(), "font {} sub={} base={} toUni={} enc={} cid={}", key,
                   name_text(font, "Subtype"), base_font_text(font).value_or(""), font.has("ToUnicode"), enc,
                   font.has("DescendantFonts"));
}

}  // namespace

// None means that FirstChar, LastChar or a Widths array is missing, and load_font_metrics then
// tries the standard-14 widths for the types that allow it. An empty array still gives metrics, so
// it does not lead to the fallback.
std::optional<FontMetrics> simple_font_metrics(const pdf::Object& font) {
  auto first = int_entry(font, "FirstChar"), last = int_entry(font, "LastChar");
  auto w = font.get("Widths");
  if (!first || !last || !w) return std::nullopt;
  pdf::Object arr = w->resolved();
  if (!arr.is_array()) return std::nullopt;
  FontMetrics m;
  std::optional<std::uint16_t> space;
  std::uint16_t code = *first;
  for (const auto& el : arr.items()) {
    if (code > *last) break;
    // An element that is no number leaves its code without a width but still uses the code up, so
    // the later widths stay aligned. With FirstChar 32, the array [250 null 500] sets codes 32 and
    // 34.
    if (auto v = width_value(el.resolved())) {
      m.widths[code] = *v;
      if (code == 32) space = *v;
    }
    code = static_cast<std::uint16_t>(code + 1);
    // With LastChar 0xFFFF the test at the top of the loop can never stop it, so the wrap to 0 has
    // to.
    if (code == 0) break;  // wrapped past 0xFFFF
  }
  if (auto fm = font.get("FontMatrix")) {
    pdf::Object a = fm->resolved();
    if (a.is_array() && a.size() > 0) {
      // Only the first matrix element counts, without its sign: [0.01 0 0 0.01 0 0] gives a scale
      // of 0.01.
      if (auto v = a.at(0).as_number()) m.width_scale = static_cast<float>(std::fabs(*v));
    }
  }
  if (space && *space != 0) {
    m.space_width = *space;
  } else if (!m.widths.empty() && std::fabs(m.width_scale - 0.001f) > 0.0005f) {
    // The preset space width of 250 suits a scale near 0.001. For other scales the space is taken
    // as 45% of the mean width, at least 1: widths 20 and 40 have the mean 30 and give 13.
    double sum = 0;
    for (auto& [c, wv] : m.widths) sum += wv;
    double v = std::max(1.0, sum / static_cast<double>(m.widths.size()) * 0.45);
    m.space_width = static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0));
  }
  return m;
}

// Only the first descendant font is read. Widths and default come from it, while the ToUnicode map
// and WMode are read from the outer font.
std::optional<FontMetrics> cid_font_metrics(const pdf::Object& font) {
  auto df = font.get("DescendantFonts");
  if (!df) return std::nullopt;
  pdf::Object arr = df->resolved();
  if (!arr.is_array() || arr.size() == 0) return std::nullopt;
  pdf::Object d = arr.at(0).resolved();
  if (!d.is_dictionary()) return std::nullopt;
  FontMetrics m;
  m.two_byte = true;
  std::uint16_t dw = 1000;
  if (auto v = d.get("DW")) {
    if (auto x = width_value(*v)) dw = *x;  // a reference gives the default
  }
  if (auto w = d.get("W")) {
    pdf::Object a = w->resolved();
    auto items = a.is_array() ? a.items() : std::vector<pdf::Object>{};
    std::uint32_t count = 0;
    std::size_t i = 0;
    // An entry is either a first CID with an array of widths, or a first CID, a last CID and one
    // width. [3 [250 500] 10 12 600] gives CID 3 the width 250, CID 4 the width 500 and CIDs 10 to
    // 12 the width 600. `count` counts widths written, not distinct CIDs, so overlapping ranges
    // cannot prolong the work without end.
    while (i < items.size() && count <= 65535) {
      auto c = width_value(items[i]);
      // An element that cannot start an entry is skipped alone, so reading picks up again at the
      // next number.
      if (!c) {
        ++i;
        continue;
      }
      if (i + 1 >= items.size()) break;
      const pdf::Object& next = items[i + 1];
      if (next.is_integer() || next.is_real()) {
        if (i + 2 >= items.size()) break;
        auto lastc = width_value(next);
        auto wv = width_value(items[i + 2]);
        if (wv) {
          // `next` is known to be a number, so `lastc` holds a value. The counter has 32 bits
          // because a 16-bit one could never pass a last CID of 65535. A last CID below the first
          // writes nothing.
          for (std::uint32_t cid = *c; cid <= *lastc && count < kMaxCidWidths; ++cid, ++count) {
            m.widths[static_cast<std::uint16_t>(cid)] = *wv;
          }
        }
        i += 3;
      } else if (pdf::Object na = next.resolved(); na.is_array()) {
        std::uint16_t cid = *c;
        for (const auto& el : na.items()) {
          if (auto wv = width_value(el)) {
            if (count >= kMaxCidWidths) break;
            m.widths[cid] = *wv;
            ++count;
          }
          // The CID moves on even when the element gave no width, which keeps the following ones
          // in place.
          cid = static_cast<std::uint16_t>(cid + 1);
        }
        i += 2;
      } else {
        i += 2;
      }
    }
  }
  // Set before the next call, because cid_space_width falls back on the default width.
  m.default_width = dw;
  m.space_width = cid_space_width(m, font);
  if (auto wm = font.get("WMode")) {
    if (auto v = wm->as_integer()) m.writing_mode = static_cast<std::uint8_t>(*v & 0xFF);
  }
  return m;
}

// Finds the character or text that each byte stands for, from the font's Differences, its embedded
// program and its base encoding, and measures it with the standard metrics of the BaseFont name.
// None when there is no such name or it has no standard metrics.
std::optional<FontMetrics> standard14_fallback_metrics(const pdf::Object& font, FontProgramCache& cache) {
  auto name = base_font_text(font);
  if (!name) return std::nullopt;
  const std::string& base = *name;
  if (!standard14_metrics(base)) return std::nullopt;
  std::map<std::uint8_t, char32_t> chars;
  std::map<std::uint8_t, std::string> texts;
  std::set<std::uint8_t> named;
  std::optional<BaseEncodingId> enc;
  auto d = font_encoding_differences(font);
  if (d) chars = d->code_to_char, texts = d->code_to_text, named = d->named_codes, enc = d->base_encoding;
  // The base encoding given along with the Differences comes first; the built-in symbolic one is
  // asked only when there is none.
  if (!enc) enc = builtin_symbolic_encoding(font);
  if (d) merge_program_codes(program_glyph_codes(font, d->gid_glyphs, cache), chars, texts);
  type1::apply_embedded_encoding(font, cache, enc, chars, texts, named);
  auto blank = blank_glyph_codes(font, cache);
  std::optional<BaseEncodingId> name_enc;
  if (auto en = encoding_name(font)) name_enc = base_encoding_from_name(*en);
  // The loop below gives no width to a named code without a character. When no source gave an
  // encoding, a character, a text or a blank glyph, the names are dropped so that these codes can
  // take their cp1252 character instead.
  if (!enc && !name_enc && chars.empty() && texts.empty() && blank.empty()) named.clear();
  FontMetrics m;
  m.default_width = 500;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int ci = 0; ci < 256; ++ci) {
    auto code = static_cast<std::uint8_t>(ci);
    std::optional<char32_t> ch;
    // A code that stands for a text and not for one character gets the width of the whole text.
    if (texts.count(code) && !chars.count(code)) {
      m.widths[code] = standard14_text_width(base, texts[code], 0);
      continue;
    }
    // The order decides: a known character wins even below 32, then control codes and unresolved
    // named codes are left out, then the base encoding is tried, and cp1252 comes last. Codes left
    // out take the default width of 500.
    if (auto it = chars.find(code); it != chars.end()) {
      ch = it->second;
    } else if (code < 32 || named.count(code)) {
      continue;
    } else if (enc && base_encoding_char(*enc, code)) {
      ch = base_encoding_char(*enc, code);
    } else {
      ch = byte_to_char_cp1252(code, true);
    }
    if (auto w = standard14_char_width(base, *ch)) m.widths[code] = *w;
  }
  auto sp = m.widths.find(32);
  m.space_width = sp != m.widths.end() ? sp->second : 250;
  fonts::log::debug(fonts::log::extractor_fonts(), "  base14 fallback widths for {} ({} codes mapped)", base,
                   m.widths.size());
  return m;
}

MetricsTable load_font_metrics(const pdf::FontMap& fonts) {
  FontProgramCache cache;
  return load_font_metrics(fonts, cache);
}

// A font that yields no metrics is stored as a null pointer, so the failed read is not repeated
// and callers must test the result. A font without an object id is read anew on each call.
std::shared_ptr<const FontMetrics> cached_cid_font_metrics(const pdf::Object& font, FontProgramCache& cache) {
  const auto id = font.object_id();
  if (id)
    if (const auto hit = cache.cid_metrics.find(*id); hit != cache.cid_metrics.end()) return hit->second;
  auto metrics = cid_font_metrics(font);
  std::shared_ptr<const FontMetrics> out;
  if (metrics) out = std::make_shared<const FontMetrics>(std::move(*metrics));
  if (id) cache.cid_metrics.emplace(*id, out);
  return out;
}

MetricsTable load_font_metrics(const pdf::FontMap& fonts, FontProgramCache& cache) {
  MetricsTable table;
  auto& log = fonts::log::extractor_fonts();
  for (const auto& [name_bytes, font] : fonts) {
    auto sub = object_as_name(font.get("Subtype"));
    // The level is tested here too, because log_font_line builds its texts before it reaches
    // debug().
    if (log.should_log(spdlog::level::debug)) log_font_line(fonts::text::lossy_utf8(name_bytes), font);
    if (!sub) continue;
    std::optional<FontMetrics> m;
    if (*sub == "Type0") {
      // The metrics are copied, so the shared cache entry stays unchanged when this table's copy
      // is indexed and moved below.
      if (const auto cid = cached_cid_font_metrics(font, cache)) m = *cid;
    } else if (*sub == "Type3") {
      m = simple_font_metrics(font);
    } else if (*sub == "Type1" || *sub == "MMType1" || *sub == "TrueType") {
      m = simple_font_metrics(font);
      if (!m) m = standard14_fallback_metrics(font, cache);
    }
    if (!m) continue;
    // Runs once the widths are final and before the move, so that each entry of the table is
    // complete. Fonts of another Subtype, or without metrics, get no entry.
    index_byte_widths(*m);
    table[fonts::text::lossy_utf8(name_bytes)] = std::move(*m);
  }
  return table;
}

void index_byte_widths(FontMetrics& m) {
  m.byte_widths.clear();
  if (m.two_byte) return;
  m.byte_widths.assign(kByteCodes, m.default_width);
  // The map is ordered by code, so the loop can stop at the first code past 255.
  for (auto it = m.widths.begin(); it != m.widths.end() && it->first < kByteCodes; ++it)
    m.byte_widths[it->first] = it->second;
}

// True for one or two codes that each have an explicit width of 0. A code missing from `widths`
// fails the test even when the default width is 0, and so do an empty string and an odd byte count
// in a two-byte font.
bool is_zero_width_run(std::string_view bytes, const FontMetrics* m) {
  if (!m || m->widths.empty()) return false;
  std::size_t size = m->two_byte ? 2 : 1;
  if (bytes.size() % size) return false;
  std::size_t n = bytes.size() / size;
  if (n != 1 && n != 2) return false;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint16_t code = size == 2 ? static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                                                static_cast<unsigned char>(bytes[2 * i + 1]))
                                   : static_cast<unsigned char>(bytes[i]);
    auto it = m->widths.find(code);
    if (it == m->widths.end() || it->second != 0) return false;
  }
  return true;
}

// Two codes of widths 500 and 250, the second being code 32, at size 10 and scale 0.001 with
// character spacing 1 and word spacing 2 advance by 7.5 + 2 + 2 = 11.5.
float string_advance_width(std::string_view bytes, const FontMetrics& m, float font_size, float char_spacing,
                           float word_spacing) {
  float sum = 0;
  std::size_t n = 0, spaces = 0;
  auto add = [&](std::uint16_t code) {
    auto it = m.widths.find(code);
    sum += static_cast<float>(it != m.widths.end() ? it->second : m.default_width);
    ++n;
    spaces += code == 32;
  };
  if (m.two_byte) {
    // Codes are read high byte first, and a last odd byte is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      add(static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                     static_cast<unsigned char>(bytes[i + 1])));
    }
  } else if (m.byte_widths.size() == kByteCodes) {
    // Gives the same sum as the map search below, which serves metrics that index_byte_widths has
    // not filled.
    for (unsigned char b : bytes) sum += static_cast<float>(m.byte_widths[b]);
    n = bytes.size();
    spaces = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), ' '));
  } else {
    for (unsigned char b : bytes) add(b);
  }
  if (n == 0) return 0;
  return word_spacing * static_cast<float>(spaces) +
         (char_spacing * static_cast<float>(n) + font_size * (sum * m.width_scale));
}

}  // namespace folioscan::fonts

// ToUnicode stream scanning: codespace, usecmap, bfchar and bfrange sections.
#include "folioscan/fonts/tounicode_parser.h"

#include <algorithm>
#include <vector>

#include "base/text/white_space.h"
#include "folioscan/fonts/bcmap.h"
#include "folioscan/fonts/font_log.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::tounicode {
namespace {

using Text = std::u32string;
using View = std::u32string_view;

// Offsets in the rest of the parser count code points of this decoded copy, not bytes of the
// stream.
Text to_u32(std::string_view bytes) {
  auto v = fonts::text::decode_utf8(bytes);
  return Text(v.begin(), v.end());
}

std::size_t find(const Text& t, std::string_view kw, std::size_t from) {
  Text k(kw.begin(), kw.end());
  if (from > t.size()) return Text::npos;
  return t.find(k, from);
}

bool hex_digit(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// Needs a character that hex_digit accepted, since anything else falls through to the lowercase
// branch and gives a meaningless number.
int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return static_cast<int>(c - 'a' + 10);
}

View trim(View v) {
  while (!v.empty() && base::text::is_white_space(v.front())) v.remove_prefix(1);
  while (!v.empty() && base::text::is_white_space(v.back())) v.remove_suffix(1);
  return v;
}

// A section reader over [pos, end) of the text.
struct Section {
  // Held by reference: the section and the views it hands out point into this text, so it must
  // outlive them.
  const Text& t;
  std::size_t pos, end;

  void skip_ws() {
    while (pos < end && base::text::is_white_space(t[pos])) ++pos;
  }
  bool at_end() const { return pos >= end; }
  // Valid only while at_end() is false, so callers test that first.
  char32_t peek() const { return t[pos]; }
  // At '<': the content up to the next '>' (or the section end); '>' consumed.
  View hex_string() {
    // Steps over the '<' without checking it; the caller has already peeked at it.
    ++pos;
    std::size_t start = pos;
    while (pos < end && t[pos] != '>') ++pos;
    View content(t.data() + start, pos - start);
    // With no '>' before the section end the content runs to that end, and the reader is then
    // at_end().
    if (pos < end) ++pos;
    return content;
  }
};

// Counts the bytes the view would take in UTF-8. For plain hex digits that is one each, so "0041"
// gives 4.
std::size_t utf8_length(View v) {
  std::size_t n = 0;
  for (char32_t c : v) n += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  return n;
}

}  // namespace

// Leading zeros do not matter: "000041" gives 0x41, while "10000" is refused as soon as the
// running value passes 0xFFFF. White space inside the digits is refused too, unlike in a
// destination string.
std::optional<std::uint16_t> parse_hex_u16(View text) {
  View v = trim(text);
  if (v.empty() || v == U"+" || v == U"-") return std::nullopt;
  if (v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char32_t c : v) {
    if (!hex_digit(c)) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(hex_value(c));
    // Checking after each digit keeps the value at 16 bits before the next shift, so the 32-bit
    // accumulator cannot overflow however long the string is.
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// Works in three steps: the characters are paired into bytes, the bytes are read as text, and a
// few multi-character results are folded into one. A bad character, an odd digit count or a broken
// surrogate rejects the whole string, so no partial text is returned.
std::optional<std::string> decode_bfchar_destination(View text) {
  Text s;
  for (char32_t c : text) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
    if (c >= 0x80) return std::nullopt;
    s.push_back(c);
  }
  // An empty string is refused here, so a successful result has at least one character.
  if (s.empty() || s.size() % 2) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    // Two characters read as one hexadecimal byte ("+F" reads as 0x0F).
    char32_t a = s[i], b = s[i + 1];
    int v;
    if (a == '+' && hex_digit(b)) {
      v = hex_value(b);
    } else if (hex_digit(a) && hex_digit(b)) {
      v = hex_value(a) * 16 + hex_value(b);
    } else {
      return std::nullopt;
    }
    bytes.push_back(static_cast<std::uint8_t>(v));
  }
  // One byte cannot be UTF-16, so it is taken as Latin-1. Only TAB, LF, 0x20 to 0x7E and 0xA0
  // upwards pass: "41" gives "A", and "0D" gives nothing.
  if (bytes.size() == 1) {
    std::uint8_t b = bytes[0];
    if (b == 0x09 || b == 0x0A || (b >= 0x20 && b <= 0x7E) || b >= 0xA0) return fonts::text::utf8_of(b);
    return std::nullopt;
  }
  if (bytes.size() % 2) return std::nullopt;
  std::vector<char32_t> chars;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t u = (char32_t{bytes[i]} << 8) | bytes[i + 1];
    // A high surrogate needs a low one right after it. For D83D DE00 the sum is 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 3 >= bytes.size()) return std::nullopt;
      char32_t w = (char32_t{bytes[i + 2]} << 8) | bytes[i + 3];
      if (w < 0xDC00 || w > 0xDFFF) return std::nullopt;
      chars.push_back(0x10000 + ((u - 0xD800) << 10) + (w - 0xDC00));
      // Together with the loop's own step this skips all four bytes of the pair.
      i += 2;
      continue;
    }
    // A low surrogate is only valid when consumed by the branch above, so meeting one here means
    // it has no partner.
    if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
    chars.push_back(u);
  }
  // Only multi-character destinations are folded; a lone line break or soft hyphen is returned as
  // it is.
  if (chars.size() >= 2) {
    bool all_ws = std::all_of(chars.begin(), chars.end(), base::text::is_white_space);
    bool has_break = std::any_of(chars.begin(), chars.end(),
                                 [](char32_t c) { return c == '\t' || c == '\n' || c == '\r'; });
    // A run of white space with a break in it becomes one character: 000D 000A gives a space, and
    // a run holding a TAB gives a TAB. Spaces without a break are kept.
    if (all_ws && has_break) {
      bool tab = std::find(chars.begin(), chars.end(), U'\t') != chars.end();
      return std::string(tab ? "\t" : " ");
    }
    bool soft = std::find(chars.begin(), chars.end(), char32_t{0xAD}) != chars.end();
    bool dashes = std::all_of(chars.begin(), chars.end(), [](char32_t c) {
      return c == 0x2D || c == 0xAD || c == 0x2010 || c == 0x2011 || c == 0x2012 || c == 0x2013 ||
             c == 0x2212;
    });
    // Alternative dashes listed for one code collapse to a hyphen, but only with a soft hyphen
    // among them: 002D 00AD gives "-", while 002D 2010 stays as two characters.
    if (soft && dashes) return std::string("-");
  }
  return fonts::text::encode_utf8(chars);
}

// Reads the stream in separate passes over the same text: codespace, usecmap, bfchar, then
// bfrange. The code length is settled after these, because it depends on the source strings the
// last two passes collect; the base map is merged in after that.
std::optional<CMap> parse_cmap(std::string_view bytes) {
  const Text t = to_u32(bytes);
  CMap map;
  std::optional<int> codespace_bytes;
  std::vector<std::size_t> source_lengths;
  std::optional<std::string> usecmap;

  // Codespace: the last hex string with digits in the first section decides.
  if (auto b = find(t, "begincodespacerange", 0); b != Text::npos) {
    std::size_t from = b + 19;
    if (auto e = find(t, "endcodespacerange", from); e != Text::npos) {
      bool in_hex = false;
      int digits = 0;
      for (std::size_t i = from; i < e; ++i) {
        char32_t c = t[i];
        if (c == '<') {
          in_hex = true;
          digits = 0;
        } else if (c == '>') {
          // Digits round up to whole bytes: <FFFF> gives 2, <FFF> also 2, <FF> gives 1. Each later
          // string overwrites the result, and an empty <> leaves it alone.
          if (in_hex && digits >= 1) codespace_bytes = (digits + 1) / 2;
          in_hex = false;
        } else if (in_hex && hex_digit(c)) {
          ++digits;
        }
      }
    }
  }

  // usecmap: "/Name usecmap" on one line, the first in text order.
  {
    std::size_t line_start = 0;
    while (line_start <= t.size() && !usecmap) {
      std::size_t nl = t.find(U'\n', line_start);
      std::size_t line_end = nl == Text::npos ? t.size() : nl;
      View line(t.data() + line_start, line_end - line_start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.find(U"usecmap") != View::npos) {
        std::vector<View> words;
        std::size_t i = 0;
        while (i < line.size()) {
          while (i < line.size() && base::text::is_white_space(line[i])) ++i;
          std::size_t s = i;
          while (i < line.size() && !base::text::is_white_space(line[i])) ++i;
          if (i > s) words.push_back(line.substr(s, i - s));
        }
        // Starts at the second word because the name is the word before the keyword. In "/Foo
        // usecmap" the slash is dropped and "Foo" is kept.
        for (std::size_t w = 1; w < words.size() && !usecmap; ++w) {
          View prev = trim(words[w - 1]);
          if (words[w] == U"usecmap" && !prev.empty() && prev.front() == '/') {
            usecmap = fonts::text::encode_utf8(std::vector<char32_t>(prev.begin() + 1, prev.end()));
          }
        }
      }
      if (nl == Text::npos) break;
      line_start = nl + 1;
    }
  }

  // Lengths are recorded before the code is parsed, so a source string that is not valid hex still
  // counts towards the code length.
  auto record_source = [&](View content) {
    std::size_t n = utf8_length(trim(content));
    if (n) source_lengths.push_back(n);
  };

  // bfchar sections.
  for (std::size_t p = 0;;) {
    auto b = find(t, "beginbfchar", p);
    if (b == Text::npos) break;
    auto e = find(t, "endbfchar", b + 11);
    // A section without its end keyword is ignored, and the search for further sections of this
    // kind stops.
    if (e == Text::npos) break;
    p = e;
    Section s{t, b + 11, e};
    for (;;) {
      s.skip_ws();
      if (s.at_end() || s.peek() != '<') break;
      View src = s.hex_string();
      record_source(src);
      s.skip_ws();
      if (s.at_end() || s.peek() != '<') break;
      View dst = s.hex_string();
      auto code = parse_hex_u16(src);
      auto txt = decode_bfchar_destination(dst);
      // Both strings have been consumed by now, so a bad pair is skipped without losing step with
      // the next one. A repeated code keeps its last text.
      if (code && txt) map.code_texts[*code] = std::move(*txt);
    }
  }

  // bfrange sections, after all bfchar sections.
  for (std::size_t p = 0;;) {
    auto b = find(t, "beginbfrange", p);
    if (b == Text::npos) break;
    auto e = find(t, "endbfrange", b + 12);
    if (e == Text::npos) break;
    p = e;
    Section s{t, b + 12, e};
    bool section_done = false;
    while (!section_done) {
      s.skip_ws();
      if (s.at_end() || s.peek() != '<') break;
      View lo_s = s.hex_string();
      record_source(lo_s);
      s.skip_ws();
      if (s.at_end() || s.peek() != '<') break;
      View hi_s = s.hex_string();
      s.skip_ws();
      auto lo = parse_hex_u16(lo_s), hi = parse_hex_u16(hi_s);
      if (s.at_end()) break;
      if (s.peek() == '<') {
        auto txt = decode_bfchar_destination(s.hex_string());
        if (txt && lo && hi) {
          auto chars = fonts::text::decode_utf8(*txt);
          // A range is stored only for a one-character destination; a longer text here is dropped.
          if (chars.size() == 1) map.ranges.push_back({*lo, *hi, chars[0]});
        }
      } else if (s.peek() == '[') {
        ++s.pos;
        auto skip_past_bracket = [&] {
          while (s.pos < s.end && t[s.pos] != ']') ++s.pos;
          if (s.pos < s.end) ++s.pos;
        };
        // The array is still consumed when a bound is unusable, so that reading resumes at the
        // entry after it.
        if (!lo || !hi) {
          skip_past_bracket();
          continue;
        }
        // Array items go to consecutive codes: <10> <12> [<0041> <0042> <0043>] sets 0x10 to A,
        // 0x11 to B and 0x12 to C. With the bounds reversed, lo is already the last code, so just
        // the first item is used.
        std::uint32_t last = std::max(*lo, *hi);
        std::uint32_t code = *lo;
        for (;;) {
          s.skip_ws();
          if (s.at_end()) {
            section_done = true;
            break;
          }
          if (s.peek() == ']') {
            ++s.pos;
            break;
          }
          if (s.peek() != '<') {
            section_done = true;
            break;
          }
          auto txt = decode_bfchar_destination(s.hex_string());
          // An item that cannot be decoded still uses up its code, which keeps later items
          // aligned. Texts stored here replace those from bfchar.
          if (txt) map.code_texts[static_cast<std::uint16_t>(code)] = std::move(*txt);
          if (code == last) {
            // Surplus items after the last code are skipped up to the bracket.
            skip_past_bracket();
            break;
          }
          ++code;
        }
      } else {
        break;
      }
    }
  }

  // Tested before the base map is loaded, so a stream that has a usecmap but no mapping of its own
  // gives no CMap.
  if (map.code_texts.empty() && map.ranges.empty()) return std::nullopt;

  if (codespace_bytes) {
    int n = *codespace_bytes;
    bool short_sources = !source_lengths.empty() &&
                         std::all_of(source_lengths.begin(), source_lengths.end(),
                                     [](std::size_t l) { return l <= 2; });
    // Source strings outweigh a two-byte codespace: with <0000> <FFFF> declared but sources such
    // as <41>, each at most two digits, codes are taken as one byte.
    map.code_length = static_cast<std::uint8_t>((n == 2 && short_sources) ? 1 : n);
  } else if (source_lengths.empty()) {
    map.code_length = 2;
  } else {
    map.code_length = *std::max_element(source_lengths.begin(), source_lengths.end()) <= 2 ? 1 : 2;
  }
  sort_ranges(map);

  if (usecmap) {
    if (auto base = load_ucs2_bcmap(*usecmap)) {
      map = merge_cmap_layer(std::move(*base), map);
    } else {
      // A failed load is not fatal: the stream's own mappings are still returned.
      fonts::log::tounicode().warn("usecmap={} could not be loaded", *usecmap);
    }
  }
  // Runs after the merge, so it works on the combined map.
  fill_sequential_code_gaps(map);
  return map;
}

}  // namespace folioscan::fonts::tounicode

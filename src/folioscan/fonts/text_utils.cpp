// Text predicates and converters of text_utils.
#include "folioscan/fonts/text_utils.h"

#include <algorithm>

#include "base/text/utf8.h"
#include "base/text/white_space.h"
#include "folioscan/fonts/item_letters.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::text_utils {
namespace {

// Trims, splits, classifies and converts UTF-8 text, mostly by decoding it to code points and
// testing them, with shortcuts where ASCII bytes settle the answer. The page-number tests build on
// the other helpers: they trim and lower-case the line, then either split it with `words` or
// consume it from the front. No state is kept between calls. The trimming functions and
// `split_camel_case` return views into their argument, so the caller's buffer must outlive the
// result, while `words` and the converters return strings of their own.
bool ascii_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string_view trim_ws_start(std::string_view s) {
  // Trim by characters: walk UTF-8 sequences (ASCII answered directly).
  std::size_t b = 0;
  while (b < s.size()) {
    auto c0 = static_cast<unsigned char>(s[b]);
    if (c0 < 0x80) {
      if (!base::text::is_white_space(c0)) break;
      ++b;
      continue;
    }
    // The lead byte gives the expected length. A broken sequence does not decode to a single
    // white-space character, so trimming stops there and the bytes stay.
    std::size_t len = c0 < 0xE0 ? 2 : c0 < 0xF0 ? 3 : 4;
    auto c = fonts::text::decode_utf8(s.substr(b, len));
    if (c.size() != 1 || !base::text::is_white_space(c[0])) break;
    b += len;
  }
  return s.substr(b);
}

std::string_view trim_ws_end(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0) {
    auto last = static_cast<unsigned char>(s[e - 1]);
    if (last < 0x80) {
      if (!base::text::is_white_space(last)) break;
      --e;
      continue;
    }
    // Steps back over continuation bytes (10xxxxxx) to the start of the last character: for E3 80
    // 80 it moves from the final byte to E3.
    std::size_t s0 = e - 1;
    while (s0 > 0 && (static_cast<unsigned char>(s[s0]) & 0xC0) == 0x80) --s0;
    auto c = fonts::text::decode_utf8(s.substr(s0, e - s0));
    if (c.size() != 1 || !base::text::is_white_space(c[0])) break;
    e = s0;
  }
  return s.substr(0, e);
}

std::string_view trim_ws(std::string_view s) { return trim_ws_end(trim_ws_start(s)); }

std::vector<std::string> words(std::string_view s) {
  // One pass over the bytes: well-formed sequences are copied as they stand
  // (decoding and re-encoding them gives the same bytes) and every ill-formed
  // byte becomes U+FFFD, as decoding would make it.
  std::vector<std::string> out;
  // Room for a word after each space: the list seldom grows past it.
  if (!s.empty()) out.reserve(static_cast<std::size_t>(std::count(s.begin(), s.end(), ' ')) + 1);
  std::string cur;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  auto flush = [&] {
    // A moved-from string has an unspecified value, so it is cleared before the next word is
    // gathered. Empty words are not stored, so runs of white space give no entries.
    if (!cur.empty()) out.push_back(std::move(cur)), cur.clear();
  };
  while (p < end) {
    if (*p < 0x80) {
      if (base::text::is_white_space(*p)) {
        flush();
        ++p;
        continue;
      }
      const auto* run = p;
      while (p < end && *p < 0x80 && !base::text::is_white_space(*p)) ++p;
      const auto* from = reinterpret_cast<const char*>(run);
      const auto n = static_cast<std::size_t>(p - run);
      // A whole ASCII word goes into the list as it stands.
      if (cur.empty() && (p == end || (*p < 0x80 && base::text::is_white_space(*p)))) {
        out.emplace_back(from, n);
      } else {
        // The word may continue past the ASCII run: in "café", "caf" waits in `cur` until the two
        // bytes of "é" join it.
        cur.append(from, n);
      }
      continue;
    }
    const int len = base::text::utf8_sequence_length(p, end);
    if (len <= 0) {
      fonts::text::append_utf8(cur, fonts::text::kReplacement);
      ++p;
      continue;
    }
    // The code point is built only to test for white space. For C2 A0 it is (0x02 << 6) | 0x20 =
    // 0xA0.
    char32_t cp = len == 2 ? (p[0] & 0x1F) : len == 3 ? (p[0] & 0x0F) : (p[0] & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (p[k] & 0x3F);
    if (base::text::is_white_space(cp))
      flush();
    else
      cur.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len));
    p += len;
  }
  // Stores the last word when the text does not end in white space.
  flush();
  return out;
}

bool contains_letter(std::string_view s) {
  for (char32_t c : fonts::text::decode_utf8(s)) {
    if (fonts::text::is_letter(c)) return true;
  }
  return false;
}

// Changes only the bytes A to Z, so multi-byte characters stay intact and the result has the same
// length as the input.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool contains_rtl_letter(std::string_view t) {
  for (char32_t c : fonts::text::decode_utf8(t)) {
    if (is_rtl_letter(c)) return true;
  }
  return false;
}

// The letters need not be adjacent or different; counting stops at the second.
bool has_two_rtl_letters(std::string_view t) {
  int n = 0;
  for (char32_t c : fonts::text::decode_utf8(t)) {
    if (is_rtl_letter(c) && ++n >= 2) return true;
  }
  return false;
}

// Compares right-to-left letters with the other plain letters, leaving CJK out of both counts.
// Three against two is true; a tie, or text without such letters, is false.
bool is_mostly_rtl(std::string_view t) {
  int r = 0, o = 0;
  for (char32_t c : fonts::text::decode_utf8(t)) {
    if (!fonts::text::is_plain_letter(c)) continue;
    if (is_rtl_char(c)) {
      ++r;
    } else if (!is_cjk_char(c)) {
      ++o;
    }
  }
  return r > 0 && o < r;
}

std::string strip_control_chars(std::string_view t) {
  // Printable ASCII with tabs and line ends has nothing to strip or replace.
  if (std::all_of(t.begin(), t.end(), [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return (b >= 0x20 && b < 0x7F) || b == 0x09 || b == 0x0A || b == 0x0D;
      }))
    return std::string(t);
  std::string out;
  for (char32_t c : fonts::text::decode_utf8(t)) {
    if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) continue;
    // Each `continue` moves on to the next character, so dropped characters and spelled-out
    // ligatures never reach the append below the switch.
    switch (c) {
      case 0xAD: case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF: continue;
      case 0xFB00: out += "ff"; continue;
      case 0xFB01: out += "fi"; continue;
      case 0xFB02: out += "fl"; continue;
      case 0xFB03: out += "ffi"; continue;
      case 0xFB04: out += "ffl"; continue;
      case 0xFB05: case 0xFB06: out += "st"; continue;
      default: break;
    }
    // The fixed-width spaces become ordinary spaces; U+200B, just past that range, was already
    // dropped above.
    fonts::text::append_utf8(out, (c >= 0x2000 && c <= 0x200A) ? U' ' : c);
  }
  return out;
}

// A leading FE FF marks UTF-16BE. Without it, each byte becomes the code point of the same value,
// so E9 gives "é".
std::string decode_pdf_text_string(std::string_view b) {
  if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF) {
    std::string_view rest = b.substr(2);
    // Clears the lowest bit of the length to keep whole 16-bit units: of five remaining bytes,
    // four are converted.
    return fonts::text::utf16be_to_utf8(rest.substr(0, rest.size() & ~std::size_t{1}));
  }
  std::string out;
  for (unsigned char c : b) fonts::text::append_utf8(out, c);
  return out;
}

bool starts_with_c0_or_c2(std::string_view n) {
  return n.size() >= 3 && (n.substr(0, 3) == "C2_" || n.substr(0, 3) == "C0_");
}

// Accepts up to four bare digits, digits between hyphens, "N of M", and several forms after
// "page", including "page" alone. Case and surrounding white space do not matter.
bool is_page_number_text(std::string_view text_in) {
  std::string_view t = trim_ws(text_in);
  if (t.empty()) return false;
  if (t.size() <= 4 && ascii_digits(t)) return true;
  if (t.size() >= 3 && t.front() == '-' && t.back() == '-') {
    std::string_view mid = trim_ws(t.substr(1, t.size() - 2));
    if (ascii_digits(mid)) return true;
  }
  std::string u = ascii_lower(t);
  if (u.rfind("page", 0) == 0) {
    // The text after "page" is split without requiring a space, so "page12" gives the single word
    // "12", while "pages" leaves "s" and fails.
    auto w = words(std::string_view(u).substr(4));
    if (w.empty()) return true;
    if (w.size() == 1 && (w[0] == "of" || ascii_digits(w[0]))) return true;
    if (w.size() >= 2 && w[0] == "of" && ascii_digits(w[1])) return true;
    if (w.size() >= 3 && ascii_digits(w[0]) && w[1] == "of" && ascii_digits(w[2])) return true;
    return false;
  }
  auto w = words(u);
  return w.size() == 3 && ascii_digits(w[0]) && w[1] == "of" && ascii_digits(w[2]);
}

namespace {

// Leading ASCII digits of `s`, removed from it; false when there are none.
bool take_digits(std::string_view& s) {
  std::size_t d = 0;
  while (d < s.size() && s[d] >= '0' && s[d] <= '9') ++d;
  s.remove_prefix(d);
  return d > 0;
}

// Leading white space of `s`, removed from it; false when there is none.
bool take_space(std::string_view& s) {
  const std::string_view rest = trim_ws_start(s);
  const bool any = rest.size() < s.size();
  s = rest;
  return any;
}

}  // namespace

// "page N" or "page N of M" and nothing more; a word or figure after the
// number makes the line running text ("Page 3 shows ..."), never a label.
bool is_page_label(std::string_view t) {
  std::string u = ascii_lower(trim_ws(t));
  std::string_view rest = u;
  // Bare figures: "12", "- 12 -", "3 of 10".
  if (rest.rfind("page", 0) != 0) return is_page_number_text(rest);
  // `back()` needs a non-empty view, which the "page" prefix guarantees here; after removing that
  // prefix, the rest could be empty.
  if (rest.back() == '.' || rest.back() == ',' || rest.back() == ':' || rest.back() == ';') rest.remove_suffix(1);
  rest.remove_prefix(4);
  // The result is ignored, so "page3" passes too; the spaces around "of" are required.
  take_space(rest);
  if (!take_digits(rest)) return false;
  if (rest.empty()) return true;
  if (!take_space(rest) || rest.rfind("of", 0) != 0) return false;
  rest.remove_prefix(2);
  if (!take_space(rest) || !take_digits(rest)) return false;
  return rest.empty();
}

// Cuts before an uppercase letter that follows a lowercase one, so "TimesNewRomanPS" gives
// "Times", "New", "Roman" and "PS". Capitals in a row stay together, and empty input gives an
// empty list.
std::vector<std::string_view> split_camel_case(std::string_view t) {
  std::vector<std::string_view> out;
  std::size_t start = 0, i = 0;
  char32_t prev = 0;
  bool have_prev = false;
  while (i < t.size()) {
    auto c0 = static_cast<unsigned char>(t[i]);
    std::size_t len = c0 < 0x80 ? 1 : c0 < 0xE0 ? 2 : c0 < 0xF0 ? 3 : 4;
    // Keeps a sequence cut off at the end of the text from carrying `i` past it.
    len = std::min(len, t.size() - i);
    auto cs = fonts::text::decode_utf8(t.substr(i, len));
    char32_t c = cs.empty() ? 0 : cs[0];
    if (have_prev && fonts::text::is_uppercase(c) && fonts::text::is_lowercase(prev) && i > start) {
      out.push_back(t.substr(start, i - start));
      start = i;
    }
    prev = c;
    have_prev = true;
    i += len;
  }
  if (start < t.size()) out.push_back(t.substr(start));
  return out;
}

// Looks for each marker anywhere in the lower-cased name. The short form "it" needs its hyphen or
// underscore, since alone it would also match a name containing "title".
bool is_italic_font_name(std::string_view name) {
  std::string l = fonts::text::to_lower(name);
  for (const char* w : {"italic", "oblique", "-it", "_it", "slant", "inclined", "kursiv"}) {
    if (l.find(w) != std::string::npos) return true;
  }
  return false;
}

}  // namespace folioscan::fonts::text_utils

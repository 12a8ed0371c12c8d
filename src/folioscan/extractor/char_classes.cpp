// Character classes over ICU's properties.
#include "folioscan/extractor/char_classes.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include "base/text/white_space.h"
#include "folioscan/fonts/text_classes.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::extractor::chars {
namespace {
// Classifies characters, cuts UTF-8 text at character boundaries and applies ICU normalization.
// Text passes through the font code's decoder and encoder, but pure ASCII input and texts without
// the bytes being sought take an early way out. The trimming and backward-reading functions work
// inward from an edge, one character at a time, so the middle of a long text is not decoded. No
// state is kept between calls.
UChar32 u(char32_t c) { return static_cast<UChar32>(c); }
// Starting at U+FB1D leaves out the Latin ligatures such as U+FB01, and ending at U+FEFE leaves
// out the byte order mark U+FEFF.
bool is_presentation_form(char32_t c) { return (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE); }
}  // namespace

bool is_rtl(char32_t c) { return fonts::text_utils::is_rtl_char(c); }
bool is_cjk(char32_t c) { return fonts::text_utils::is_cjk_char(c); }

std::u32string to_u32(std::string_view s) {
  // Most texts are ASCII: one allocation and no decoding.
  if (is_ascii(s)) {
    std::u32string out(s.size(), U'\0');
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<unsigned char>(s[i]);
    return out;
  }
  auto v = fonts::text::decode_utf8(s);
  return std::u32string(v.begin(), v.end());
}
std::string to_utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) fonts::text::append_utf8(out, c);
  return out;
}

namespace {
// Byte length of the UTF-8 sequence starting with `lead` (1 for a stray byte).
std::size_t seq_len(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}
// Reads s[0], so the text must not be empty. Passing on at most four bytes keeps the test of a
// long text's first character cheap.
char32_t first_char(std::string_view s) {
  if (static_cast<unsigned char>(s[0]) < 0x80) return static_cast<unsigned char>(s[0]);
  auto v = fonts::text::decode_utf8(s.substr(0, std::min<std::size_t>(4, seq_len(static_cast<unsigned char>(s[0])))));
  return v.empty() ? 0xFFFD : v[0];
}
}  // namespace

std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    std::size_t n = std::min(seq_len(static_cast<unsigned char>(s[0])), s.size());
    if (!base::text::is_white_space(first_char(s))) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    // Bytes of the form 10xxxxxx continue a character, so the start moves back to the lead byte:
    // for a final U+3000, stored as E3 80 80, it goes back two bytes and all three are removed.
    std::size_t start = s.size() - 1;
    if (static_cast<unsigned char>(s[start]) < 0x80) {
      if (!base::text::is_white_space(static_cast<unsigned char>(s[start]))) break;
      s.remove_suffix(1);
      continue;
    }
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    auto v = fonts::text::decode_utf8(s.substr(start));
    if (v.empty() || !base::text::is_white_space(v.back())) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}
bool is_blank(std::string_view s) { return trim(s).empty(); }
bool ends_with_white_space(std::string_view s) {
  if (s.empty()) return false;
  if (static_cast<unsigned char>(s.back()) < 0x80) return base::text::is_white_space(static_cast<unsigned char>(s.back()));
  std::size_t start = s.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  auto v = fonts::text::decode_utf8(s.substr(start));
  return !v.empty() && base::text::is_white_space(v.back());
}
bool starts_with_white_space(std::string_view s) { return !s.empty() && base::text::is_white_space(first_char(s)); }
std::size_t char_count(std::string_view s) { return fonts::text::char_count(s); }

// For the bytes 61 C3 A9 and an end of 3, the start moves from 2 to 1, U+00E9 is returned and end
// becomes 1. An end of zero or past the text gives none and is left unchanged.
std::optional<char32_t> char_before(std::string_view s, std::size_t& end) {
  if (end == 0 || end > s.size()) return std::nullopt;
  if (static_cast<unsigned char>(s[end - 1]) < 0x80) return static_cast<unsigned char>(s[--end]);
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  auto v = fonts::text::decode_utf8(s.substr(start, end - start));
  // Moves even when nothing decodes, so a caller looping backwards still makes progress on
  // malformed bytes.
  end = start;
  return v.empty() ? std::optional<char32_t>(fonts::text::kReplacement) : std::optional<char32_t>(v.back());
}

std::optional<LastVisibleChar> str_last_non_whitespace_char(std::string_view s) {
  std::size_t end = s.size();
  // For "ab" followed by two spaces, two rounds step over white space and the third finds b at
  // byte 1 with passed at 2. The loop ends because end shrinks with each character until
  // char_before gives none.
  for (std::size_t passed = 0;; ++passed) {
    auto c = char_before(s, end);
    if (!c) return std::nullopt;
    if (!base::text::is_white_space(*c)) return LastVisibleChar{*c, end, passed};
  }
}

std::optional<char32_t> compose(char32_t base, char32_t mark) {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
  if (U_FAILURE(err) || !nfc) return std::nullopt;
  UChar32 r = nfc->composePair(u(base), u(mark));
  // ICU returns a negative value when the pair has no composite; e with U+0301 gives U+00E9.
  if (r < 0) return std::nullopt;
  return static_cast<char32_t>(r);
}

std::string normalize_presentation_forms(std::string_view s) {
  // Every presentation form is encoded with a lead byte 0xEF.
  if (s.find('\xEF') == std::string_view::npos) return std::string(s);
  bool any = false;
  auto cps = fonts::text::decode_utf8(s);
  for (char32_t c : cps) any = any || is_presentation_form(c);
  if (!any) return std::string(s);
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(err);
  std::string out;
  // Characters are decomposed one by one so that the others keep their composed form: U+FEFB
  // becomes U+0644 U+0627, while U+00E9 stays whole. Without a normalizer each character is copied
  // through.
  for (char32_t c : cps) {
    if (!is_presentation_form(c) || U_FAILURE(err) || !nfkd) {
      fonts::text::append_utf8(out, c);
      continue;
    }
    icu::UnicodeString d;
    if (nfkd->getDecomposition(u(c), d)) {
      std::string piece;
      d.toUTF8String(piece);
      out += piece;
    } else {
      fonts::text::append_utf8(out, c);
    }
  }
  return out;
}

std::string remove_fffe(std::string_view s) {
  static constexpr char kFffe[] = "\xEF\xBF\xBE";
  if (s.find(kFffe) == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // In well-formed text a match cannot begin inside another character, because EF is a lead
    // byte, so the rest can be copied byte by byte.
    if (s.substr(i, 3) == kFffe) {
      i += 3;
    } else {
      out += s[i++];
    }
  }
  return out;
}

}  // namespace folioscan::extractor::chars

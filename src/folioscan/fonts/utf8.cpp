// UTF-8 encoding and decoding, and the Unicode properties the font code asks.
#include "folioscan/fonts/utf8.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstring>

#include "base/text/utf8.h"

namespace folioscan::fonts::text {

void append_utf8(std::string& out, char32_t cp) {
  base::text::append_utf8(out, is_scalar(cp) ? cp : kReplacement);
}

std::string utf8_of(char32_t cp) {
  std::string s;
  append_utf8(s, cp);
  return s;
}

namespace {

// Decodes one sequence at s[i]; advances i. Invalid input consumes one byte
// (a maximal-subpart rule is not needed here) and yields U+FFFD.
char32_t next_char(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  if (i + static_cast<std::size_t>(len) > s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || !is_scalar(cp)) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(len);
  return cp;
}

}  // namespace

std::vector<char32_t> decode_utf8(std::string_view s) {
  // At most one character a byte: written in place, then cut to the count.
  std::vector<char32_t> out(s.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    // Most text is ASCII: those bytes skip the sequence decoder.
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out[n++] = b;
      ++i;
    } else {
      out[n++] = next_char(s, i);
    }
  }
  out.resize(n);
  return out;
}

std::string lossy_utf8(std::string_view bytes) {
  if (base::text::is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) append_utf8(out, next_char(bytes, i));
  return out;
}

std::size_t char_count(std::string_view s) {
  // Every byte that is no continuation byte (10xxxxxx) starts a character.
  // Eight bytes are tested a step: a continuation byte has its top bit set
  // and the next one clear, and the verdicts add up in byte lanes, which
  // are summed while their total still fits in one byte.
  constexpr std::uint64_t kTopBits = 0x8080808080808080ull;
  constexpr std::uint64_t kLaneOnes = 0x0101010101010101ull;
  constexpr std::size_t kStepsPerSum = 31;  // 8 lanes of at most 31 each
  std::size_t continuations = 0, i = 0;
  while (i + sizeof(std::uint64_t) <= s.size()) {
    std::uint64_t lanes = 0;
    for (std::size_t step = 0; step < kStepsPerSum && i + sizeof(std::uint64_t) <= s.size();
         ++step, i += sizeof(std::uint64_t)) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, sizeof w);
      lanes += (w & ~(w << 1) & kTopBits) >> 7;
    }
    continuations += static_cast<std::size_t>((lanes * kLaneOnes) >> 56);
  }
  for (; i < s.size(); ++i) continuations += (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
  return s.size() - continuations;
}

std::uint32_t single_char(std::string_view s) {
  if (s.empty()) return 0xFFFFFFFF;
  std::size_t i = 0;
  char32_t c = next_char(s, i);
  return i == s.size() ? static_cast<std::uint32_t>(c) : 0xFFFFFFFF;
}

bool contains_char(std::string_view s, char32_t cp) {
  return s.find(utf8_of(cp)) != std::string_view::npos;
}

std::string encode_utf8(const std::vector<char32_t>& cps) {
  std::string out;
  for (char32_t c : cps) append_utf8(out, c);
  return out;
}

std::string utf16be_to_utf8(std::string_view bytes) {
  std::string out;
  std::size_t n = bytes.size() / 2;
  auto unit = [&](std::size_t k) {
    return static_cast<char32_t>((static_cast<unsigned char>(bytes[2 * k]) << 8) |
                                 static_cast<unsigned char>(bytes[2 * k + 1]));
  };
  for (std::size_t k = 0; k < n; ++k) {
    char32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n) {
      char32_t v = unit(k + 1);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++k;
        continue;
      }
    }
    append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
  }
  return out;
}

namespace {
UChar32 u(char32_t c) { return static_cast<UChar32>(c); }
}  // namespace

bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return c >= 0xC0 && u_hasBinaryProperty(u(c), UCHAR_UPPERCASE);
}
bool is_lowercase(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return c >= 0xAA && u_hasBinaryProperty(u(c), UCHAR_LOWERCASE);
}
bool is_letter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return c >= 0xAA && u_hasBinaryProperty(u(c), UCHAR_ALPHABETIC);
}
bool is_mark(char32_t c) { return (U_GET_GC_MASK(u(c)) & U_GC_M_MASK) != 0; }
bool is_plain_letter(char32_t c) { return is_letter(c) && !is_mark(c); }
bool is_digit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return c >= 0xB2 && u_getNumericValue(u(c)) != U_NO_NUMERIC_VALUE;
}
bool is_alnum(char32_t c) { return is_letter(c) || is_digit(c); }
// In ASCII only the digits are of category N; text is mostly ASCII, and the
// category lookup is a call into ICU per character.
bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return (U_GET_GC_MASK(u(c)) & U_GC_N_MASK) != 0;
}
bool is_combining(char32_t c) { return is_mark(c) || u_getCombiningClass(u(c)) != 0; }

std::string to_lower(std::string_view s) {
  bool ascii = true;
  for (unsigned char c : s) ascii = ascii && c < 0x80;
  if (ascii) {
    std::string out(s);
    for (auto& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toLower();
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace folioscan::fonts::text

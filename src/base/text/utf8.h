// UTF-8 well-formedness of one sequence, as RFC 3629 defines it: no overlong
// forms, no encoded surrogates, nothing above U+10FFFF.
#pragma once

#include <string>
#include <string_view>

namespace base::text {

// Appends the UTF-8 form of a Unicode scalar value (the caller has ruled out
// surrogates and values above U+10FFFF).
inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of the well-formed sequence whose lead byte (>= 0x80) is at p; 0 when
// it is ill-formed, -1 when the input ends inside it.
inline int utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
  unsigned char c = p[0];
  int len;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  for (int i = 1; i < len; ++i) {
    if (p + i >= end) return -1;
    unsigned char b = p[i];
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
  }
  return len;
}

// Whether the whole text is well-formed UTF-8.
inline bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    int length = utf8_sequence_length(p, end);
    if (length <= 0) return false;
    p += length;
  }
  return true;
}

// The length of the longest start of a well-formed sequence at p (at least 1), for a
// lead byte (>= 0x80) that begins no whole one: a character cut off, or a lead whose
// continuation goes wrong after a few bytes, is one maximal subpart.
inline int utf8_maximal_subpart(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = p[0];
  int len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  int taken = 1;
  for (int i = 1; i < len && p + i < end; ++i) {
    const unsigned char b = p[i];
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
    ++taken;
  }
  return taken;
}

// The text with one U+FFFD in place of each maximal subpart of an ill-formed sequence
// (the Unicode standard's recommended practice, as browsers and most decoders do it): a
// character cut off at the end of the text is one replacement character, not one per byte.
inline std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (*p < 0x80) {
      const auto* run = p;
      while (p < end && *p < 0x80) ++p;
      out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
      continue;
    }
    int length = utf8_sequence_length(p, end);
    if (length > 0) {
      out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
      p += length;
      continue;
    }
    out += "\xEF\xBF\xBD";
    p += utf8_maximal_subpart(p, end);
  }
  return out;
}

}  // namespace base::text

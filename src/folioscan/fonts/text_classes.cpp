// Right-to-left tests and the glyph boundary marking.
#include "folioscan/fonts/text_classes.h"

#include <unicode/uchar.h>

#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::text_utils {

// Tests text for right-to-left characters and letters with case, and appends glyph text to a
// caller's string, using the first test to decide whether boundary markers are needed.
bool contains_rtl_char(std::string_view text) {
  for (char32_t c : fonts::text::decode_utf8(text)) {
    if (is_rtl_char(c)) return true;
  }
  return false;
}

// ASCII is settled by range; other characters must pass both the letter test and ICU's Cased
// property.
bool is_cased_letter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return fonts::text::is_letter(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED);
}

}  // namespace folioscan::fonts::text_utils

namespace folioscan::fonts {

void push_glyph_text_marking_rtl(std::string& out, std::string_view glyph_text) {
  if (fonts::text::char_count(glyph_text) <= 1 || !fonts::text_utils::contains_rtl_char(glyph_text)) {
    out.append(glyph_text);
    return;
  }
  bool first = true;
  for (char32_t c : fonts::text::decode_utf8(glyph_text)) {
    // The marker goes before each character except the first, so three characters get two markers.
    if (!first) fonts::text::append_utf8(out, fonts::text_utils::kGlyphBoundary);
    fonts::text::append_utf8(out, c);
    first = false;
  }
}

}  // namespace folioscan::fonts

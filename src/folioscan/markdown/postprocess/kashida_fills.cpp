// Kashida fills: a justified Arabic line is widened by stretching the joins
// inside its words, and some producers map the fill glyph to hyphen-minus
// ("الح--ديث" for "الحديث"). A hyphen between two Arabic letters of one word
// is such a fill (Arabic writes no hyphen inside a word), so it goes.
#include <string>
#include <string_view>

#include "folioscan/markdown/postprocess/postprocess_internal.h"

namespace folioscan::markdown::postprocess {
namespace {

// The Arabic letter encoded by the two bytes ending at (or starting at) a
// position: U+0620-U+064A and U+066E-U+06D3, two bytes each in UTF-8.
bool arabic_letter(unsigned char lead, unsigned char trail) {
  if (lead < 0xD8 || lead > 0xDB || (trail & 0xC0) != 0x80) return false;
  const unsigned cp = ((lead & 0x1Fu) << 6) | (trail & 0x3Fu);
  return (cp >= 0x0620 && cp <= 0x064A) || (cp >= 0x066E && cp <= 0x06D3);
}

}  // namespace

std::string drop_kashida_fills(std::string_view text) {
  if (text.find('-') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '-') {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] == '-') ++end;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const bool after_letter = i >= 2 && arabic_letter(byte(i - 2), byte(i - 1));
    const bool before_letter = end + 1 < text.size() && arabic_letter(byte(end), byte(end + 1));
    if (!(after_letter && before_letter)) out.append(text.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace folioscan::markdown::postprocess

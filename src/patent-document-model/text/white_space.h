// White space as the document text sees it: the 25 code points with the Unicode
// White_Space property (tab to carriage return, space, next line, no-break space,
// ogham space mark, the typographic spaces, line and paragraph separators, narrow
// no-break space, medium mathematical space, ideographic space).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace patent_document_model::text {

// The byte length of the white-space character beyond ASCII that starts text at
// pos, or 0.
size_t non_ascii_white_space_length_at(std::string_view text, size_t pos);

// The byte length of the white-space character that starts text at pos, or 0.
// Most text is ASCII: that test stays inline.
inline size_t white_space_length_at(std::string_view text, size_t pos) {
  auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return lead == ' ' || (lead >= '\t' && lead <= '\r') ? 1 : 0;
  return non_ascii_white_space_length_at(text, pos);
}

// The text without white space at either end; nothing inside is touched.
std::string_view trim_white_space(std::string_view text);

// Every run of white space turned into one space, none at the ends.
std::string collapse_whitespace(std::string_view text);

}  // namespace patent_document_model::text

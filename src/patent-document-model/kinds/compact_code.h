// Compact codes: a short code (an optional capital letter and a body of one to
// five characters 0-9, A-Z) held in one 32-bit number, so that codes sort and
// de-duplicate as numbers and turn back into the same text.
//
// Bits 27-31 hold the letter (0 none, 1-26 A-Z); bits 0-26 the body read as a
// base-37 number whose digits 1-10 are "0"-"9" and 11-36 "A"-"Z". Digit 0 never
// occurs, so a longer body is always the larger number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace patent_document_model {

using CompactCode = uint32_t;

struct UnpackedCode {
  std::optional<char> letter;
  std::string body;
  bool operator==(const UnpackedCode&) const = default;
};

// None when the letter is not one byte A-Z or the body not 1-5 bytes of 0-9, A-Z.
std::optional<CompactCode> compact_code_pack(std::optional<std::string_view> letter, std::string_view body);
// None for a letter number above 26, an empty body or a zero digit.
std::optional<UnpackedCode> compact_code_unpack(CompactCode code);
// The body, or "{letter}:{body}"; none when the number does not unpack.
std::optional<std::string> compact_code_format(CompactCode code);

}  // namespace patent_document_model

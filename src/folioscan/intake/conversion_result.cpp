// The mapping of reader errors onto the errors a failed load gives the user.
#include "folioscan/intake/conversion_result.h"

#include <algorithm>
#include <array>

namespace folioscan {
namespace {

// Folds only A to Z, on both sides, so the needles may be written in any case and the locale plays
// no part.
bool contains_nocase(std::string_view text, std::string_view needle) {
  const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(), [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
  return it != text.end();
}

// Damage to the file's object structure rather than to one object's syntax.
bool is_structure_damage(std::string_view message) {
  // Each sign counts anywhere in the message, even inside a longer word: "offset" also matches
  // "Offsets".
  constexpr std::array<std::string_view, 6> kSigns = {"xref", "cross-reference", "object stream",
                                                      "offset", "expected n n obj", "object id"};
  return std::any_of(kSigns.begin(), kSigns.end(), [&](std::string_view s) { return contains_nocase(message, s); });
}

bool is_header_damage(std::string_view message) {
  return contains_nocase(message, "invalid file header") || contains_nocase(message, "can't find PDF header") ||
         contains_nocase(message, "not a PDF file");
}

}  // namespace

bool is_encryption_error(const Error& error) {
  if (error.reader_code == ReaderCode::Password) return true;
  // The Unsupported code alone does not settle it, so the message must also hold "encrypt", which
  // "Encryption" and "encrypted" both do.
  return error.reader_code == ReaderCode::Unsupported && contains_nocase(error.message, "encrypt");
}

Error load_error(const Error& error) {
  // Comes before the switch, which has no case for Password or Unsupported: those errors would end
  // as Parse. The reader's message is dropped here.
  if (is_encryption_error(error)) return {ErrorKind::Encrypted, {}};
  switch (error.reader_code) {
    case ReaderCode::System:
      return {ErrorKind::Io, error.message};
    case ReaderCode::DamagedPdf:
      // The header test goes first, so a message with signs of both kinds becomes NotPdf, with a
      // fixed text.
      if (is_header_damage(error.message)) return {ErrorKind::NotPdf, "invalid PDF file header"};
      if (is_structure_damage(error.message)) return {ErrorKind::InvalidStructure, error.message};
      // Damage that shows neither sign ends as Parse and keeps the reader's message.
      break;
    default:
      break;
  }
  return {ErrorKind::Parse, error.message};
}

}  // namespace folioscan

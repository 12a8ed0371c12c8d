// The converter error's display texts and the mapping of reader errors.
#include "folioscan/intake/conversion_result.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace folioscan {
namespace {

bool contains_nocase(std::string_view text, std::string_view needle) {
  const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(), [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
  return it != text.end();
}

// Damage to the file's object structure rather than to one object's syntax.
bool is_structure_damage(std::string_view message) {
  constexpr std::array<std::string_view, 6> kSigns = {"xref", "cross-reference", "object stream",
                                                      "offset", "expected n n obj", "object id"};
  return std::any_of(kSigns.begin(), kSigns.end(), [&](std::string_view s) { return contains_nocase(message, s); });
}

bool is_header_damage(std::string_view message) {
  return contains_nocase(message, "invalid file header") || contains_nocase(message, "can't find PDF header") ||
         contains_nocase(message, "not a PDF file");
}

}  // namespace

bool is_encryption_error(const pdf::PdfError& error) {
  using pdf::ReaderCode;
  if (error.reader_code == ReaderCode::Password) return true;
  return error.reader_code == ReaderCode::Unsupported && contains_nocase(error.message, "encrypt");
}

PdfError PdfError::from_load_error(const pdf::PdfError& error) {
  using pdf::ReaderCode;
  if (is_encryption_error(error)) return {Encrypted{}};
  switch (error.reader_code) {
    case ReaderCode::System:
      return {Io{error.message}};
    case ReaderCode::DamagedPdf:
      if (is_header_damage(error.message)) return {NotPdf{"invalid PDF file header"}};
      if (is_structure_damage(error.message)) return {InvalidStructure{error.message}};
      break;
    default:
      break;
  }
  return {Parse{error.message}};
}

std::string PdfError::fmt() const {
  struct Display {
    std::string operator()(const Io& e) const { return fmt::format("IO error: {}", e.message); }
    std::string operator()(const Parse& e) const { return fmt::format("PDF parsing error: {}", e.message); }
    std::string operator()(const Encrypted&) const { return "PDF is encrypted and needs a password to open"; }
    std::string operator()(const InvalidStructure& e) const {
      // Only the cascade gives up on structure, once every repair failed.
      if (e.found.empty()) return "Invalid PDF structure; the repairs tried could not read it";
      return fmt::format("Invalid PDF structure ({}); the repairs tried could not read it", e.found);
    }
    std::string operator()(const NotPdf& e) const { return fmt::format("Not a PDF: {}", e.message); }
  };
  return std::visit(Display{}, kind);
}

}  // namespace folioscan

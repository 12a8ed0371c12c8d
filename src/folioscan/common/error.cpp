// The converter error's display texts.
#include "folioscan/common/error.h"

#include <fmt/format.h>

namespace folioscan {

std::string Error::fmt() const {
  switch (kind) {
    case ErrorKind::Io:
      return fmt::format("IO error: {}", message);
    case ErrorKind::Parse:
      return fmt::format("PDF parsing error: {}", message);
    case ErrorKind::Encrypted:
      return "PDF is encrypted and needs a password to open";
    case ErrorKind::InvalidStructure:
      // Only the cascade gives up on structure, once every repair failed.
      if (message.empty()) return "Invalid PDF structure; the repairs tried could not read it";
      return fmt::format("Invalid PDF structure ({}); the repairs tried could not read it", message);
    case ErrorKind::NotPdf:
      return fmt::format("Not a PDF: {}", message);
    default:
      return message;
  }
}

}  // namespace folioscan

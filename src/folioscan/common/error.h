// folioscan::Error: the converter's one error type, a kind and a message.
//
// The PDF object reader's failures and a conversion's failures share it: the
// reader's kinds say why an object could not be given (callers in the font
// and extraction code mostly drop these and fall back; `LimitExceeded` is
// kept apart so that a decompression bomb can be told from an ordinary broken
// filter), the conversion's kinds are what the user is told, through `fmt`.
#pragma once

#include <string>

namespace folioscan {

enum class ErrorKind {
  // The PDF object reader's.
  Open,           // the bytes are not a PDF the reader can open
  NotFound,       // missing object, key or page
  WrongType,      // the object is of another kind than the operation needs
  Decode,         // a stream filter failed
  LimitExceeded,  // decoded (or raw) stream data grew past the caller's cap
  Internal,       // anything else the reader threw
  // A conversion's, as the user sees them.
  Io,                // the file could not be read
  Parse,             // the document (or a page of it) could not be read
  Encrypted,         // a password is needed
  InvalidStructure,  // the object structure is damaged past every repair
  NotPdf,            // the bytes are no PDF at all
};

// The reader's own error class, from qpdf's error code, for the load errors
// the converter maps onto the kinds the user sees.
enum class ReaderCode {
  None,         // not a reader exception (a limit or an error of ours)
  Internal,
  System,       // I/O
  Unsupported,  // a feature the reader does not handle
  Password,     // wrong or missing password
  DamagedPdf,   // syntax errors or damage
  Pages,        // bad page tree
  Object,       // type or bounds errors accessing objects
  Other,
};

struct Error {
  ErrorKind kind = ErrorKind::Internal;
  // The account of the failure; for InvalidStructure the reader's account of
  // the damage, empty when it gave none; unused for Encrypted.
  std::string message;
  ReaderCode reader_code = ReaderCode::None;

  // The display text: "IO error: {}", "PDF parsing error: {}", "PDF is
  // encrypted and needs a password to open", "Invalid PDF structure (...);
  // the repairs tried could not read it", "Not a PDF: {}"; the message itself
  // for the reader's kinds.
  std::string fmt() const;
};

}  // namespace folioscan

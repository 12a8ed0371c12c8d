// PdfError: why the PDF object reader could not give what was asked.
//
// Callers in the font and extraction code mostly drop these errors and fall
// back; `LimitExceeded` is kept apart so that a decompression bomb can be told
// from an ordinary broken filter.
#pragma once

#include <string>

namespace folioscan::pdf {

enum class PdfErrorKind {
  Open,           // the bytes are not a PDF the reader can open
  NotFound,       // missing object, key or page
  WrongType,      // the object is of another kind than the operation needs
  Decode,         // a stream filter failed
  LimitExceeded,  // decoded (or raw) stream data grew past the caller's cap
  Internal,       // anything else the reader threw
};

// The reader's own error class, from qpdf's error code, for the load errors
// the converter maps onto its user-facing error.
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

struct PdfError {
  PdfErrorKind kind = PdfErrorKind::Internal;
  std::string message;
  ReaderCode reader_code = ReaderCode::None;
};

}  // namespace folioscan::pdf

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

struct PdfError {
  PdfErrorKind kind = PdfErrorKind::Internal;
  std::string message;
};

}  // namespace folioscan::pdf

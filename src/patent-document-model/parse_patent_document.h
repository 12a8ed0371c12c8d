// parse_patent_document: the only way a PatentDocument is made.
//
// Reads one document's JSON text strictly, in one pass, straight into the
// record: the document as an object of its 152 members or as an array of
// them in declaration order, every nested record in either form, unknown,
// repeated and missing members refused. A failure gives no record, only the
// error "{message} at line L column C at {path}".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "patent-document-model/patent_document.h"

namespace patent_document_model {

struct ParseError {
  std::string message;               // "{} at {}", or the trailing-text message
  std::optional<std::string> cause;  // the reader's own error, for trailing text

  // The message followed by the cause, joined by ": ", as it is logged.
  std::string to_string() const { return cause ? message + ": " + *cause : message; }
};

inline constexpr std::string_view kTrailingCharactersMessage = "Trailing characters after the patent document";

base::Result<PatentDocument, ParseError> parse_patent_document(std::string_view json);

}  // namespace patent_document_model

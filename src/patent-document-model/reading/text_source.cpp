// The document text as a value source: error wording and positions.
#include "patent-document-model/reading/text_source.h"

#include <utility>

namespace patent_document_model::reading {
namespace {

// The shared reader's failures in the wording of the patent document errors.
std::string document_wording(const base::json::ReadError& e) {
  using base::json::TextFault;
  // There is no default, so every fault is handled by name; those that only break keep the shared
  // reader's own message, returned below.
  switch (e.fault) {
    case TextFault::kNesting: return "recursion limit exceeded";
    case TextFault::kTrailingContent: return "trailing characters";
    case TextFault::kEndInObject: return "EOF while parsing an object";
    case TextFault::kEndInList: return "EOF while parsing a list";
    case TextFault::kEndInString: return "EOF while parsing a string";
    case TextFault::kEndInValue:
    case TextFault::kEndInNumber: return "EOF while parsing a value";
    case TextFault::kExpectedValue: return "expected value";
    case TextFault::kKeyNotString: return "key must be a string";
    case TextFault::kInvalidLiteral: return "expected ident";
    case TextFault::kControlCharacter: return "control character (\\u0000-\\u001F) found while parsing a string";
    case TextFault::kInvalidUtf8: return "invalid unicode code point";
    case TextFault::kLoneSurrogate: return "lone leading surrogate in hex escape";
    case TextFault::kInvalidNumber:
    case TextFault::kLeadingZero: return "invalid number";
    case TextFault::kNone:
    case TextFault::kExpectedColon:
    case TextFault::kExpectedCommaOrObjectEnd:
    case TextFault::kExpectedCommaOrListEnd:
    case TextFault::kTrailingComma:
    case TextFault::kInvalidEscape:
    case TextFault::kNumberOutOfRange: break;
  }
  return e.message;
}

}  // namespace

// text_, error_ and content_ only refer to what the caller owns, so all three must outlive the
// source.
TextSource::TextSource(std::string_view text, ReadError& error, Content& content)
    : reader_(text), text_(text), error_(error), content_(content) {}

std::string TextSource::at_position(size_t offset) const {
  base::json::Position p = reader_.position_at(offset);
  return " at line " + std::to_string(p.line) + " column " + std::to_string(p.column);
}

// Called once a reader_ operation has returned false; the constant false becomes the result of
// expressions such as reader_.open_object() || take().
bool TextSource::take() {
  const base::json::ReadError& e = reader_.failure();
  error_.message = document_wording(e);
  if (e.position) {
    error_.message += " at line " + std::to_string(e.position->line) + " column " +
                      std::to_string(e.position->column);
    error_.placed = true;
  } else {
    place();
  }
  return false;
}

void TextSource::fail(std::string message) {
  error_.message = std::move(message);
  // Cleared first, because place() does nothing for an error already marked as placed.
  error_.placed = false;
  place();
}

void TextSource::fail_next(std::string message) {
  error_.message = std::move(message) + at_position(reader_.offset());
  error_.placed = true;
}

void TextSource::place() {
  if (error_.placed) return;
  size_t off = reader_.offset();
  // The last consumed byte lies one before the offset: after 5 bytes it is byte 4. At offset 0 the
  // subtraction would wrap size_t around.
  error_.message += at_position(off == 0 ? 0 : off - 1);
  error_.placed = true;
}

// The first path wins. A failing read_value() notes its link before its caller notes the enclosing
// one, so the innermost path stays; rewind() clears it for the next attempt.
void TextSource::note_path(const PathLink& link) {
  if (error_.has_path) return;
  error_.path = render_path(link);
  error_.has_path = true;
}

// The count is ignored here, since the text itself shows whether the array ends: a further element
// fails at the next unread byte.
bool TextSource::close_record_array(size_t /*fields_read*/) {
  bool more = false;
  if (!next_element(more)) return false;
  if (more) {
    fail_next("trailing characters");
    return false;
  }
  return true;
}

// The failure goes to the caller's object and leaves error_ untouched; whatever the fault, the
// wording is the same.
bool TextSource::finish(ReadError& trailing) {
  auto r = reader_.finish();
  if (r.ok()) return true;
  base::json::ReadError e = std::move(r).error();
  trailing.message = "trailing characters";
  if (e.position) {
    trailing.message += " at line " + std::to_string(e.position->line) + " column " +
                        std::to_string(e.position->column);
  }
  // Set even when no position was known, so the message counts as complete.
  trailing.placed = true;
  return false;
}

}  // namespace patent_document_model::reading

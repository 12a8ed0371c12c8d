// The document text as a value source: error wording and positions.
#include "patent-document-model/reading/text_source.h"

#include <utility>

namespace patent_document_model::reading {
namespace {

// The shared reader's messages in the wording of the patent document errors.
std::string document_wording(const base::json::ReadError& e) {
  using base::json::ErrorKind;
  const std::string& m = e.message;
  switch (e.kind) {
    case ErrorKind::kNesting: return "recursion limit exceeded";
    case ErrorKind::kTrailingContent: return "trailing characters";
    case ErrorKind::kEndOfInput:
      if (m.find("object") != std::string::npos) return "EOF while parsing an object";
      if (m.find("list") != std::string::npos) return "EOF while parsing a list";
      if (m.find("text") != std::string::npos || m.find("string") != std::string::npos)
        return "EOF while parsing a string";
      return "EOF while parsing a value";
    default: break;
  }
  struct Mapping {
    std::string_view prefix;
    std::string_view wording;
  };
  static constexpr Mapping kMappings[] = {
      {"expected a value", "expected value"},
      {"key must be", "key must be a string"},
      {"invalid literal", "expected ident"},
      {"control character", "control character (\\u0000-\\u001F) found while parsing a string"},
      {"invalid UTF-8", "invalid unicode code point"},
      {"lone surrogate", "lone leading surrogate in hex escape"},
      {"invalid number", "invalid number"},
      {"trailing content", "trailing characters"},
  };
  for (const Mapping& mapping : kMappings) {
    if (m.compare(0, mapping.prefix.size(), mapping.prefix) == 0) return std::string(mapping.wording);
  }
  return m;
}

}  // namespace

TextSource::TextSource(std::string_view text, ReadError& error, Content& content)
    : reader_(text), text_(text), error_(error), content_(content) {}

std::string TextSource::at_position(size_t offset) const {
  base::json::Position p = reader_.position_at(offset);
  return " at line " + std::to_string(p.line) + " column " + std::to_string(p.column);
}

bool TextSource::take(base::json::ReadError&& e) {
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
  error_.message += at_position(off == 0 ? 0 : off - 1);
  error_.placed = true;
}

void TextSource::note_path(const PathLink& link) {
  if (error_.has_path) return;
  error_.path = render_path(link);
  error_.has_path = true;
}

bool TextSource::peek(ValueKind& kind) {
  auto r = reader_.peek();
  if (!r.ok()) return take(std::move(r).error());
  kind = *r;
  return true;
}

bool TextSource::read_string(std::string_view& out) {
  auto r = reader_.read_string();
  if (!r.ok()) return take(std::move(r).error());
  out = *r;
  return true;
}

bool TextSource::read_number(Number& out) {
  auto r = reader_.read_number();
  if (!r.ok()) return take(std::move(r).error());
  out = *r;
  return true;
}

bool TextSource::read_bool(bool& out) {
  auto r = reader_.read_bool();
  if (!r.ok()) return take(std::move(r).error());
  out = *r;
  return true;
}

bool TextSource::read_null() {
  auto r = reader_.read_null();
  if (!r.ok()) return take(std::move(r).error());
  return true;
}

bool TextSource::begin_object() {
  auto r = reader_.begin_object();
  if (!r.ok()) return take(std::move(r).error());
  return true;
}

bool TextSource::next_key(std::string_view& key, bool& done) {
  auto r = reader_.next_key();
  if (!r.ok()) return take(std::move(r).error());
  done = !r->has_value();
  if (!done) key = **r;
  return true;
}

bool TextSource::begin_array() {
  auto r = reader_.begin_array();
  if (!r.ok()) return take(std::move(r).error());
  return true;
}

bool TextSource::next_element(bool& more) {
  auto r = reader_.next_element();
  if (!r.ok()) return take(std::move(r).error());
  more = *r;
  return true;
}

bool TextSource::close_record_array(size_t /*fields_read*/) {
  bool more = false;
  if (!next_element(more)) return false;
  if (more) {
    fail_next("trailing characters");
    return false;
  }
  return true;
}

bool TextSource::finish(ReadError& trailing) {
  auto r = reader_.finish();
  if (r.ok()) return true;
  base::json::ReadError e = std::move(r).error();
  trailing.message = "trailing characters";
  if (e.position) {
    trailing.message += " at line " + std::to_string(e.position->line) + " column " +
                        std::to_string(e.position->column);
  }
  trailing.placed = true;
  return false;
}

}  // namespace patent_document_model::reading

// The document text as a source of JSON values for the record readers.
//
// A thin layer over the shared pull reader (base/json): it keeps the reading
// error of the whole document, words the reader's failures the way the patent
// document messages are written, appends the line and column, and remembers
// the path of the first failure. The record readers are written once against
// the operations below, which ContentSource offers as well.
#pragma once

#include <string>
#include <string_view>

#include "base/json/pull_reader.h"
#include "patent-document-model/reading/read_error.h"

namespace patent_document_model::reading {

using ValueKind = base::json::ValueKind;
using Number = base::json::Number;

class Content;

class TextSource {
 public:
  // `content` is the buffer for tagged values, reused by each of them.
  TextSource(std::string_view text, ReadError& error, Content& content);

  // Kind of the next value; the end of the text or a byte that starts no
  // value fails.
  bool peek(ValueKind& kind) { return reader_.peek_kind(kind) || take(); }
  // Scalars, each after peek() has said that one of its kind comes next. A
  // string view stays valid until the next string or key is read, unless
  // is_stable() says it points into the document text itself.
  bool read_string(std::string_view& out) { return reader_.take_string(out) || take(); }
  bool read_number(Number& out) { return reader_.take_number(out) || take(); }
  bool read_bool(bool& out) { return reader_.take_bool(out) || take(); }
  bool read_null() { return reader_.take_null() || take(); }

  // Containers, after peek() said so. next_key gives done = true once "}" is
  // consumed; next_element gives more = false once "]" is consumed.
  bool begin_object() { return reader_.open_object() || take(); }
  // `likely`: the key that most likely comes, a field name (see PullReader::key_or_end).
  bool next_key(std::string_view& key, bool& done, std::string_view likely = {}) {
    return reader_.key_or_end(key, done, likely) || take();
  }
  bool next_key(std::string_view& key, bool& done, const base::json::KeyPattern& likely) {
    return reader_.key_or_end(key, done, likely) || take();
  }
  bool begin_array() { return reader_.open_array() || take(); }
  bool next_element(bool& more) { return reader_.element_or_end(more) || take(); }
  // After the last field of a record in array form: the array must end.
  bool close_record_array(size_t fields_read);
  // After the document: only whitespace may follow.
  bool finish(ReadError& trailing);

  bool is_stable(std::string_view view) const {
    return view.data() >= text_.data() && view.data() + view.size() <= text_.data() + text_.size();
  }

  // Failures made by the record readers: placed at the last consumed byte, or
  // at the next unread one. place() gives a failure that came without a
  // position (from buffered content) the current one.
  void fail(std::string message);
  void fail_next(std::string message);
  void place();
  void note_path(const PathLink& link);
  ReadError& error() { return error_; }
  Content& content() { return content_; }

  // Tagged values are first read straight from the text; one that cannot be
  // read that way is read again, from where it started, through buffered
  // content. rewind() also forgets the failure of the first attempt.
  using Mark = base::json::PullReader::Checkpoint;
  Mark mark() const { return reader_.checkpoint(); }
  void rewind(const Mark& m) {
    reader_.rewind(m);
    error_ = ReadError{};
  }
  // Goes on from a place that a reader has matched in the text itself, as
  // the reader would stand had it read the text up to there.
  void resume(const Mark& m) { reader_.rewind(m); }
  std::string_view text() const { return text_; }
  // Tagged values being read straight from the text, outermost first.
  int streamed_depth() const { return streamed_depth_; }
  void enter_streamed() { ++streamed_depth_; }
  void leave_streamed() { --streamed_depth_; }

 private:
  // Takes over the failure of the shared reader; always false.
  bool take();
  std::string at_position(size_t offset) const;

  base::json::PullReader reader_;
  std::string_view text_;
  ReadError& error_;
  Content& content_;
  int streamed_depth_ = 0;
};

}  // namespace patent_document_model::reading

// Buffered content: one JSON value held whole while a tagged value is read.
//
// A tagged value (a citation or a document-text element) names its record in
// a "type" member that may come last, so its value is first copied into this
// tree and the record is then read from it. The tree is a flat array of nodes
// in document order (a container is followed by its children, an object's
// children being key and value in turn); objects keep repeated keys and the
// three number forms stay apart. Strings that the document text holds without
// escapes are not copied: the nodes point into the text.
//
// ContentSource offers the tree to the record readers through the same
// operations as TextSource. Its failures carry no position and no path: the
// tagged value read from the text gives them its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "patent-document-model/reading/read_error.h"
#include "patent-document-model/reading/text_source.h"

namespace patent_document_model::reading {

struct ContentNode {
  ValueKind kind = ValueKind::kNull;
  bool boolean = false;
  bool in_arena = false;  // string held in Content::arena at `offset`
  uint32_t count = 0;     // containers: entries (object) or elements (array)
  uint32_t end = 0;       // index just past this node's subtree
  uint32_t length = 0;    // strings
  size_t offset = 0;      // strings in the arena
  const char* data = nullptr;  // strings borrowed from the document text
  Number number = Number::from_unsigned(0);
};

class Content {
 public:
  void clear() {
    nodes.clear();
    arena.clear();
  }
  std::string_view string_at(const ContentNode& n) const {
    return n.in_arena ? std::string_view(arena.data() + n.offset, n.length) : std::string_view(n.data, n.length);
  }

  std::vector<ContentNode> nodes;
  std::string arena;
};

// Copies the next value of the text into content (appending nodes), tracking
// the path for failures such as syntax errors inside it.
bool buffer_value(TextSource& text, Content& content, const PathLink& link);
// Appends a string node for a text view (borrowed when the text holds it).
void push_string(TextSource& text, Content& content, std::string_view s);

class ContentSource {
 public:
  ContentSource(const Content& content, ReadError& error, uint32_t start = 0)
      : content_(content), error_(error), pos_(start) {}

  bool peek(ValueKind& kind) {
    kind = node().kind;
    return true;
  }
  bool read_string(std::string_view& out) {
    out = content_.string_at(node());
    ++pos_;
    return true;
  }
  bool read_number(Number& out) {
    out = node().number;
    ++pos_;
    return true;
  }
  bool read_bool(bool& out) {
    out = node().boolean;
    ++pos_;
    return true;
  }
  bool read_null() {
    ++pos_;
    return true;
  }
  bool is_stable(std::string_view) const { return false; }

  bool begin_object() { return enter(); }
  bool next_key(std::string_view& key, bool& done, std::string_view /*likely*/ = {}) { return next_entry(key, done); }
  bool begin_array() { return enter(); }
  bool next_element(bool& more);
  bool close_record_array(size_t fields_read);

  // The next begin_object()/begin_array() leaves out its entry or element at
  // this position (the tag of a tagged value).
  void skip_on_enter(uint32_t entry) { pending_skip_ = entry; }
  // Index of the current node, and a view of a node (for tagged values that
  // look for their tag before they read their record).
  uint32_t position() const { return pos_; }
  const ContentNode& node_at(uint32_t i) const { return content_.nodes[i]; }
  std::string_view string_at(uint32_t i) const { return content_.string_at(content_.nodes[i]); }
  void seek(uint32_t i) { pos_ = i; }

  void fail(std::string message) {
    error_.message = std::move(message);
    error_.placed = false;
  }
  void fail_next(std::string message) { fail(std::move(message)); }
  void note_path(const PathLink&) {}
  ReadError& error() { return error_; }

 private:
  struct Frame {
    uint32_t remaining;
    uint32_t index;   // entries or elements passed so far
    uint32_t skip;    // entry or element to leave out, or kNoSkip
    uint32_t end;     // node index just past the container
    bool object;
  };
  static constexpr uint32_t kNoSkip = UINT32_MAX;

  const ContentNode& node() const { return content_.nodes[pos_]; }
  bool next_entry(std::string_view& key, bool& done);
  bool enter();
  void skip_entry_if_due(Frame& f);

  const Content& content_;
  ReadError& error_;
  uint32_t pos_;
  uint32_t pending_skip_ = kNoSkip;
  // Containers being read; buffered content is no deeper than the text's
  // nesting limit, so a fixed stack does (no allocation per tagged value).
  static constexpr size_t kMaxDepth = 130;
  Frame frames_[kMaxDepth];
  size_t depth_ = 0;
};

}  // namespace patent_document_model::reading

// The failure of a document read: a message and the path of the failing value.
//
// Readers pass a PathLink down to the values they read (a key, an index, or
// nothing for an optional wrapper); nothing is built while reading goes well.
// The first reader that sees a failure renders the chain into the error, so
// the path kept is that of the innermost failing value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace patent_document_model::reading {

struct PathLink {
  enum class Kind : unsigned char { kRoot, kKey, kIndex, kUnknownKey };

  const PathLink* parent = nullptr;
  Kind kind = Kind::kRoot;
  std::string_view key;  // kKey: must outlive the read of the value below it
  size_t index = 0;      // kIndex

  static PathLink root() { return {}; }
  PathLink child_key(std::string_view k) const { return {this, Kind::kKey, k, 0}; }
  PathLink child_index(size_t i) const { return {this, Kind::kIndex, {}, i}; }
  PathLink child_unknown_key() const { return {this, Kind::kUnknownKey, {}, 0}; }
};

// "." for the root; keys joined by "."; indexes as "[n]" straight after what
// precedes them; "?" for a key that could not be read. Keys are escaped like
// every other document text that goes into a message.
std::string render_path(const PathLink& link);

struct ReadError {
  std::string message;     // with " at line L column C" once placed
  bool placed = false;     // the position has been appended
  bool has_path = false;
  std::string path;        // rendered
};

}  // namespace patent_document_model::reading

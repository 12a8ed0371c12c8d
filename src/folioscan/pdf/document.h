// Document: a PDF file opened by the object reader, with its objects by
// reference, its trailer, its pages and its cross-reference table.
//
// Opening never throws; the reader's exceptions are caught here and become
// Error values. Objects handed out hold on to the reader's state, so the
// Document must outlive them. Not thread-safe: one document, one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "folioscan/pdf/object.h"
#include "folioscan/pdf/object_id.h"
#include "folioscan/common/error.h"

class QPDF;

namespace folioscan::pdf {

// Files larger than this are refused before the reader sees them.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{1} << 30;
// Object streams that decode past this are not read: their members resolve as
// not found, as if the file had none, so one forged stream cannot cost more.
inline constexpr std::size_t kObjectStreamBound = 8'388'608;
// Page-tree parents followed when collecting inherited resources.
inline constexpr int kMaxPageTreeDepth = 64;

struct Page {
  std::uint32_t number = 0;  // 1-based, in document order
  ObjectId id;
  Object dict;
};

// A page's resources as written: its own /Resources (resolved, when it has one
// that is a dictionary) and the /Resources of its page-tree ancestors.
struct PageResources {
  std::optional<Object> own;
  std::vector<ObjectId> inherited;  // nearest ancestor first; only indirect ones
  std::vector<Object> inherited_dicts;  // every inherited dictionary, nearest first
};

enum class XrefEntryType : std::uint8_t { Free = 0, Uncompressed = 1, Compressed = 2 };

struct XrefEntry {
  XrefEntryType type = XrefEntryType::Free;
  std::int64_t offset = 0;             // uncompressed: byte offset in the file
  std::uint32_t stream_number = 0;     // compressed: object stream number
  std::uint32_t stream_index = 0;      // compressed: index inside that stream
};

// Fonts of one resource set, name bytes (without '/') -> font dictionary,
// ascending byte order of the names.
using FontMap = std::map<std::string, Object>;

struct LoadOptions {
  std::optional<std::string> password;  // none: the reader's default (no password)
  // The reader's own reconstruction of a damaged cross-reference table. The
  // converter's load cascade turns it off to try its own repairs first.
  bool recovery = true;
  std::size_t object_stream_bound = kObjectStreamBound;
};

class Document {
 public:
  static base::Result<Document, Error> open_bytes(std::string bytes,
                                                     std::string_view description = "memory");
  static base::Result<Document, Error> open_bytes(std::string bytes, const LoadOptions& options,
                                                     std::string_view description = "memory");
  static base::Result<Document, Error> open_file(const std::filesystem::path& path);

  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  Object trailer() const;
  // The indirect object with that id; NotFound when the file has none.
  base::Result<Object, Error> object(ObjectId id) const;
  // The reader's get-dictionary operation: a dictionary, or a reference to one
  // (or the dictionary of a stream is not accepted); WrongType otherwise.
  base::Result<Object, Error> resolve_dict(const Object& o) const;

  base::Result<std::vector<Page>, Error> pages() const;
  // The fonts of a page, resources inherited through the page tree.
  base::Result<FontMap, Error> page_fonts(const Page& page) const;
  base::Result<PageResources, Error> page_resources(const Page& page) const;

  std::optional<XrefEntry> xref_entry(std::uint32_t number) const;
  std::vector<std::pair<ObjectId, XrefEntry>> xref_table() const;

  // The bytes the document was read from.
  std::string_view bytes() const;
  // Whether the trailer has an /Encrypt entry.
  bool has_encrypt() const;
  // Ids of the objects that loaded (not null), ascending by number, then
  // generation. The first call reads every object of the file; later calls
  // reuse that list until an edit may change it (`replace_object`).
  std::vector<ObjectId> loaded_object_ids() const;
  // Ids of the loaded objects that are streams, ascending. Only objects
  // stored uncompressed can be streams (an object stream holds none), so
  // this reads no object-stream member, where `loaded_object_ids` reads all.
  std::vector<ObjectId> loaded_stream_ids() const;
  std::size_t object_count() const;
  // The cross-reference size: the trailer's /Size, else one past the highest
  // object number of the table.
  std::uint32_t xref_size() const;

  // Edits of the loaded document (never of the bytes).
  // Sets `key` of the object's dictionary (a stream's own dictionary for a
  // stream) to a direct array of integers; false when it is no dictionary.
  bool set_integer_array_entry(ObjectId id, std::string_view key, const std::vector<std::int64_t>& values);
  // Puts `value` (read from a parsed object stream) into the object table
  // under `id`, replacing what was there.
  bool replace_object(ObjectId id, const Object& value);
  // Parses decoded object-stream bytes: `first` is the offset of the first
  // object, the bytes before it the number/offset pairs. Objects come back in
  // header order; references inside them resolve in this document.
  base::Result<std::vector<std::pair<std::uint32_t, Object>>, Error> parse_object_stream(std::string_view decoded,
                                                                                          std::size_t first) const;

 private:
  struct Impl;
  explicit Document(std::unique_ptr<Impl> impl);
  // Members of object streams that decode past `bound` become null; the
  // members of the others are read when first asked for.
  void skip_oversized_object_streams(std::size_t bound);
  const std::vector<ObjectId>& loaded_ids() const;
  const std::vector<std::pair<ObjectId, XrefEntry>>& xref_entries() const;
  ::QPDF& reader() const;
  std::unique_ptr<Impl> impl_;
};

// The fonts of a /Font dictionary (a dictionary or a reference to one): entries
// whose value is a dictionary or resolves to one; others are left out.
FontMap fonts_of_font_dict(const Object& font_dict);

}  // namespace folioscan::pdf

// Object: a typed, read-only view of one PDF object held by a Document.
//
// A thin handle over the reader's object handle, in the manner of qpdf's own:
// kind tests and typed accessors that give none for another kind. The one
// difference that matters to the converter is that a value stored as an
// indirect reference says so: `kind()` is `Reference` and `is_dictionary()` is
// false until the caller resolves it, because many rules read a value only when
// it is given directly. Lookups (`get`, `at`, `entries`) and stream data look
// through a reference, since there the caller has already decided to follow it.
//
// Nothing here throws: errors of the underlying reader become none or a
// Error. An Object must not outlive the Document it came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "folioscan/pdf/object_id.h"
#include "folioscan/common/error.h"

namespace folioscan::pdf {

enum class ObjectKind : std::uint8_t {
  Null,
  Boolean,
  Integer,
  Real,
  Name,
  String,
  Array,
  Dictionary,
  Stream,
  Reference,
};

const char* object_kind_name(ObjectKind kind);

// Every decode is capped; a caller that wants "no limit" still gets this one, so
// a Flate bomb fails as a decode error instead of exhausting the machine.
inline constexpr std::size_t kMaxStreamBytes = std::size_t{256} << 20;

class Object {
 public:
  Object();  // the null object
  Object(const Object& other);
  Object(Object&& other) noexcept;
  Object& operator=(const Object& other);
  Object& operator=(Object&& other) noexcept;
  ~Object();

  ObjectKind kind() const;
  bool is_null() const { return kind() == ObjectKind::Null; }
  bool is_bool() const { return kind() == ObjectKind::Boolean; }
  bool is_integer() const { return kind() == ObjectKind::Integer; }
  bool is_real() const { return kind() == ObjectKind::Real; }
  bool is_number() const { return is_integer() || is_real(); }
  bool is_name() const { return kind() == ObjectKind::Name; }
  bool is_string() const { return kind() == ObjectKind::String; }
  bool is_array() const { return kind() == ObjectKind::Array; }
  bool is_dictionary() const { return kind() == ObjectKind::Dictionary; }
  bool is_stream() const { return kind() == ObjectKind::Stream; }
  bool is_reference() const { return kind() == ObjectKind::Reference; }

  // The target of a reference; none for a direct value.
  std::optional<ObjectId> reference_id() const;
  // The id of the indirect object this handle stands for or points to (also for
  // a resolved object); none for a direct value.
  std::optional<ObjectId> object_id() const;
  // Follows a reference (the reader follows chains); a direct value is returned
  // as it is. A reference to a missing object gives the null object.
  Object resolved() const;

  // Typed values of direct objects; none for any other kind (a reference too).
  std::optional<bool> as_bool() const;
  std::optional<std::int64_t> as_integer() const;
  std::optional<double> as_real() const;
  std::optional<double> as_number() const;  // an integer or a real
  std::optional<std::string> name_bytes() const;  // without the leading '/'
  std::optional<std::string> string_bytes() const;

  // Arrays (a reference to an array is looked through).
  std::size_t size() const;
  Object at(std::size_t index) const;  // null past the end
  std::vector<Object> items() const;

  // Dictionaries and stream dictionaries (a reference is looked through). Keys
  // are given without '/'. An entry whose value is null counts as missing.
  std::optional<Object> get(std::string_view key) const;
  bool has(std::string_view key) const { return get(key).has_value(); }
  // The target of an entry stored as a reference, also when the file holds no
  // such object (which `get` treats as missing); none for a direct value.
  std::optional<ObjectId> reference_entry(std::string_view key) const;
  // Entries in ascending byte order of their keys.
  std::vector<std::pair<std::string, Object>> entries() const;
  // A stream's dictionary; the null object for any other kind.
  Object stream_dict() const;

  // A stream's decoded content, at most `limit` bytes. `LimitExceeded` when it
  // grows past the limit, `Decode` when a filter fails, `WrongType` for a
  // non-stream.
  base::Result<std::string, Error> stream_data(std::size_t limit = kMaxStreamBytes) const;
  // The undecoded content, with the same cap.
  base::Result<std::string, Error> raw_stream_data(std::size_t limit = kMaxStreamBytes) const;
  // The length `stream_data` would give, with its errors, decoded without
  // keeping the bytes.
  base::Result<std::size_t, Error> stream_data_size(std::size_t limit = kMaxStreamBytes) const;

  // The reader's handle, for the adapter's own implementation files.
  struct Access;

 private:
  // The reader's object handle lives in place (it is one shared pointer wide), so
  // that this header needs none of the reader's headers.
  alignas(void*) mutable unsigned char storage_[2 * sizeof(void*)];
  bool as_reference_ = false;
};

}  // namespace folioscan::pdf

// Compact descriptions of the model's records, enumerations and tagged values.
//
// A record is described by its name and its fields in declaration order, each
// with its JSON key, its presence class and two small readers (one per value
// source) that the templates of value_readers.h make from the member's type.
// The record readers (record_reader.cpp) walk these descriptions; no record
// has a reader of its own.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/pull_reader.h"
#include "patent-document-model/reading/read_error.h"

namespace patent_document_model::reading {

class TextSource;
class ContentSource;

// How a field may be left out.
enum class Presence : uint8_t {
  kRequired,       // must be given, and not as null, in both forms
  kOptional,       // a single value: left out or null gives no value
  kDefaulted,      // a list, map, boolean or record: left out gives its empty value
  kArrayRequired,  // optional in the object form, but its array element must be there
};
std::string_view presence_word(Presence p);  // "required", "optional", ...

struct FieldDesc {
  std::string_view name;
  Presence presence;
  bool (*read_text)(TextSource&, void* record, const PathLink& link);
  bool (*read_content)(ContentSource&, void* record, const PathLink& link);
};

// Index of a name in a fixed list of names (field names, enumeration names,
// tags), found with one look into a small hash table in most cases: the
// hash takes only the length and three bytes, which tells apart the names
// of every list of the model, and the slot is then checked in full.
class NameIndex {
 public:
  NameIndex() = default;
  explicit NameIndex(std::span<const std::string_view> names);
  int find(std::string_view text) const {
    size_t mask = mask_;
    for (size_t at = hash(text) & mask;; at = (at + 1) & mask) {
      int16_t i = slots_[at];
      if (i < 0) return -1;
      std::string_view name = names_[static_cast<size_t>(i)];
      if (name.size() == text.size() && base::json::pull_reader_detail::same_bytes(name.data(), text.data(), name.size())) {
        return i;
      }
    }
  }

 private:
  static size_t hash(std::string_view s) {
    auto at = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(s[i])); };
    return s.empty() ? 0 : s.size() * 31 + at(0) * 7 + at(s.size() / 2) * 3 + at(s.size() - 1);
  }
  std::span<const std::string_view> names_;
  // Open addressing over name indexes, -1 empty; never full.
  std::vector<int16_t> slots_ = std::vector<int16_t>(1, -1);
  size_t mask_ = 0;
};

class RecordDesc {
 public:
  RecordDesc(std::string_view name, std::vector<FieldDesc> fields);
  RecordDesc(const RecordDesc&) = delete;  // the name index points into names_
  RecordDesc& operator=(const RecordDesc&) = delete;

  std::string_view name() const { return name_; }
  const std::vector<FieldDesc>& fields() const { return fields_; }
  const std::string& expected() const { return expected_; }        // "struct Party"
  const std::string& length_text() const { return length_text_; }  // "struct Party with 22 elements"
  const std::string& names_list() const { return names_list_; }    // "one of `name`, ..."
  // One bit per field, by index; records have at most kMaxFields fields.
  static constexpr size_t kMaxFields = 192;
  using FieldBits = std::array<uint64_t, kMaxFields / 64>;
  // The fields that must be given.
  const FieldBits& required() const { return required_; }
  // Field index of a key, or -1. `hint` is tried first (fields tend to come in order).
  int find(std::string_view key, size_t hint) const;
  // Field index of a key, or -1, for a key known not to be a given field's.
  int find(std::string_view key) const { return index_.find(key); }
  // Field i's key prepared for matching in place; i = fields().size() gives
  // one that never matches.
  const base::json::KeyPattern& key_pattern(size_t i) const { return patterns_[i]; }

 private:
  std::string_view name_;
  std::vector<FieldDesc> fields_;
  std::string expected_;
  std::string length_text_;
  std::string names_list_;
  std::vector<std::string_view> names_;
  NameIndex index_;
  std::vector<base::json::KeyPattern> patterns_;
  FieldBits required_{};
};

struct EnumDesc {
  std::string_view name;
  std::span<const std::string_view> names;
  std::string names_list;
  NameIndex index;
  int find(std::string_view text) const { return index.find(text); }
};

// The record of one tag of a tagged value read straight from the text:
// `prepare` makes the value hold a default record of that kind (keeping one
// it already holds) and gives the record to fill.
struct UnionRecord {
  void* (*prepare)(void* value);
  const RecordDesc* desc;
};

// A tagged value: its tag names in order and the records of its tags: read
// from buffered content by `read_variant` (the source positioned at the
// record's container), or straight from the text through `records` once the
// container is open and the tag, its first entry or element, has been read.
struct UnionDesc {
  std::string_view name;
  std::span<const std::string_view> tags;
  std::string expected;    // "internally tagged enum Node"
  std::string tags_list;   // "one of `text`, ..."
  bool (*read_variant)(ContentSource&, size_t tag, void* value);
  NameIndex index;
  std::vector<UnionRecord> records;  // by tag
  int find(std::string_view text) const { return index.find(text); }
};

// Specialized for every record, enumeration and tagged value of the model.
template <class T> struct RecordTraits;
template <class T> struct EnumTraits;
template <class T> struct UnionTraits;

// Every record description, for the comparison with the field tables.
std::vector<const RecordDesc*> all_record_descs();

}  // namespace patent_document_model::reading

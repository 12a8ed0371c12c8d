// Building JSON values from the pull reader.
#include "base/json/json_value_reader.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace base::json {
namespace {

using Json = nlohmann::ordered_json;
// The members as the plain vector they are (the map's own operator[] takes keys).
using Members = Json::object_t::Container;

// Objects up to this many members look for a repeated key by scanning; larger
// ones keep a hash index so that hostile documents stay linear.
constexpr size_t kLinearKeyScan = 32;

// The index is built lazily and only ever grows, so it relies on members being appended at the end
// and never renamed, moved or removed while it is in use. It stores positions, not pointers,
// because the vector may move its elements when it grows. Each object being read needs its own
// KeyIndex.
class KeyIndex {
 public:
  // Index of key among members, or npos.
  size_t find(const Members& members, std::string_view key) {
    if (members.size() <= kLinearKeyScan) {
      for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].first == key) return i;
      }
      return npos;
    }
    // Up to 32 members nothing is hashed. The first lookup that finds 33 members hashes all 33
    // here, and later ones hash only what was appended since, so each member is hashed once.
    if (indexed_ < members.size()) {
      for (; indexed_ < members.size(); ++indexed_) {
        by_hash_.emplace(hash(members[indexed_].first), indexed_);
      }
    }
    // Different names can share a hash, so every candidate's name is compared before its position
    // is returned.
    auto [lo, hi] = by_hash_.equal_range(hash(key));
    for (auto it = lo; it != hi; ++it) {
      if (members[it->second].first == key) return it->second;
    }
    return npos;
  }
  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  static size_t hash(std::string_view s) { return std::hash<std::string_view>{}(s); }
  std::unordered_multimap<size_t, size_t> by_hash_;
  size_t indexed_ = 0;
};

}  // namespace

// Recurses once per nesting level and fills out in place, so after an error out may hold a partly
// read value.
Result<void, ReadError> read_json_value(PullReader& reader, Json& out) {
  TRY_ASSIGN(ValueKind kind, reader.peek());
  switch (kind) {
    case ValueKind::kNull:
      TRY_VOID(reader.read_null());
      out = nullptr;
      return Ok();
    case ValueKind::kBoolean: {
      TRY_ASSIGN(bool b, reader.read_bool());
      out = b;
      return Ok();
    }
    case ValueKind::kNumber: {
      TRY_ASSIGN(Number n, reader.read_number());
      // The kind decides which accessor may be used, and the assigned C++ type decides the JSON
      // type: 3 is stored as unsigned, -3 as signed and 3.0 as float.
      switch (n.kind()) {
        case Number::Kind::kUnsigned: out = n.unsigned_value(); break;
        case Number::Kind::kSigned: out = n.signed_value(); break;
        case Number::Kind::kFloat: out = n.float_value(); break;
      }
      return Ok();
    }
    case ValueKind::kString: {
      TRY_ASSIGN(std::string_view s, reader.read_string());
      out = std::string(s);
      return Ok();
    }
    case ValueKind::kArray: {
      TRY_VOID(reader.begin_array());
      out = Json::array();
      auto& elements = out.get_ref<Json::array_t&>();
      for (;;) {
        TRY_ASSIGN(bool more, reader.next_element());
        if (!more) return Ok();
        // Appending may move the earlier elements, which is harmless because no reference to them
        // is held across this call.
        elements.emplace_back();
        TRY_VOID(read_json_value(reader, elements.back()));
      }
    }
    case ValueKind::kObject: {
      TRY_VOID(reader.begin_object());
      out = Json::object();
      // Through the plain vector, emplace_back appends without searching for the name, so
      // index.find must run first to keep names unique.
      Members& members = out.get_ref<Json::object_t&>();
      KeyIndex index;
      for (;;) {
        TRY_ASSIGN(auto key, reader.next_key());
        if (!key) return Ok();
        size_t at = index.find(members, *key);
        Json* slot;
        if (at == KeyIndex::npos) {
          members.emplace_back(std::string(*key), nullptr);
          slot = &members.back().second;
        } else {
          // For {"a":1,"b":2,"a":3} the second "a" is found at position 0, and the result is
          // {"a":3,"b":2}. The old value is dropped before the new one is read, so a failed read
          // cannot leave it behind.
          slot = &members[at].second;
          *slot = nullptr;
        }
        // Nested reads touch only the nested value, so slot stays valid.
        TRY_VOID(read_json_value(reader, *slot));
      }
    }
  }
  return Ok();
}

Result<Json, ReadError> read_json_value(std::string_view text) {
  PullReader reader(text);
  Json out;
  TRY_VOID(read_json_value(reader, out));
  // Without this step a text such as "1 2" would be accepted as 1.
  TRY_VOID(reader.finish());
  return out;
}

std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return std::string(kDescribeNull);
    case Json::value_t::boolean: return describe_boolean(value.get<bool>());
    case Json::value_t::number_unsigned: return describe_unsigned(value.get<uint64_t>());
    case Json::value_t::number_integer: return describe_signed(value.get<int64_t>());
    case Json::value_t::number_float: return describe_float(value.get<double>());
    case Json::value_t::string: return describe_text(value.get_ref<const std::string&>());
    case Json::value_t::array: return std::string(kDescribeList);
    case Json::value_t::object: return std::string(kDescribeObject);
    // read_json_value never builds a binary value; this case serves values made elsewhere, such as
    // the byte lists of a command body.
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: break;
  }
  return "value";
}

}  // namespace base::json

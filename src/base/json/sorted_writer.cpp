// Canonical writer: objects with their members sorted; keys and scalars through the
// command layer's compact writer, so stored and answered numbers and texts read alike.
#include "base/json/sorted_writer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "base/json/command_body.h"
#include "base/json/json_writer.h"

namespace base::json {
namespace {

// The reserve the first write starts with: most documents are small.
constexpr std::size_t kInitialBufferBytes = 128;

using Value = nlohmann::ordered_json;
using Member = std::pair<const std::string, Value>;

// A document nested past the command bodies' limit could only have come in some other
// way; writing it would make every later read of the row walk as deep.
constexpr std::string_view kTooDeepText = "the document nests arrays and objects deeper than 127 levels";

// `depth` counts the arrays and objects around `value`.
base::Result<void, std::string> write_value(const Value& value, std::size_t depth, std::string& out) {
  if ((value.is_object() || value.is_array()) && ++depth > base::json::kMaxNestedLevels) {
    return base::Err(std::string(kTooDeepText));
  }
  if (value.is_object()) {
    std::vector<const Member*> members;
    members.reserve(value.size());
    for (const auto& member : value.get_ref<const Value::object_t&>()) members.push_back(&member);
    // std::string compares as unsigned bytes: the byte order of the UTF-8 keys.
    std::sort(members.begin(), members.end(), [](const Member* a, const Member* b) { return a->first < b->first; });
    out += '{';
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i) out += ',';
      TRY_VOID(base::json::write_compact_to(Value(members[i]->first), out));
      out += ':';
      TRY_VOID(write_value(members[i]->second, depth, out));
    }
    out += '}';
    return base::Ok();
  }
  if (value.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i) out += ',';
      TRY_VOID(write_value(value[i], depth, out));
    }
    out += ']';
    return base::Ok();
  }
  return base::json::write_compact_to(value, out);
}

}  // namespace

base::Result<std::string, std::string> to_sorted_string(const Value& value) {
  std::string out;
  out.reserve(kInitialBufferBytes);
  TRY_VOID(write_value(value, 0, out));
  return out;
}

}  // namespace base::json

// Canonical writer: scalars through nlohmann's compact dump (shortest round-trip doubles
// with ".0" on integral values, lower-case \u00xx escapes), objects with sorted keys.
#include "store/localdb/json/sorted_writer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace json {
namespace {

// The reserve the first write starts with: most documents are small.
constexpr std::size_t kInitialBufferBytes = 128;

void write_value(const nlohmann::ordered_json& value, std::string& out);

void write_string(const std::string& text, std::string& out) {
  out += nlohmann::ordered_json(text).dump();
}

void write_value(const nlohmann::ordered_json& value, std::string& out) {
  if (value.is_object()) {
    std::vector<const std::pair<const std::string, nlohmann::ordered_json>*> members;
    members.reserve(value.size());
    for (const auto& member : value.get_ref<const nlohmann::ordered_json::object_t&>()) {
      members.push_back(&member);
    }
    // std::string compares as unsigned bytes, which is the byte order of UTF-8 keys.
    std::sort(members.begin(), members.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    out += '{';
    bool first = true;
    for (const auto* member : members) {
      if (!first) out += ',';
      first = false;
      write_string(member->first, out);
      out += ':';
      write_value(member->second, out);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ',';
      first = false;
      write_value(element, out);
    }
    out += ']';
  } else {
    out += value.dump();
  }
}

}  // namespace

base::Result<std::string, std::string> to_sorted_string(const nlohmann::ordered_json& value) {
  std::string out;
  out.reserve(kInitialBufferBytes);
  try {
    write_value(value, out);
  } catch (const std::exception& e) {
    return base::Err(std::string(e.what()));
  }
  return out;
}

}  // namespace json

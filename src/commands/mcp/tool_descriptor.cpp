// Reading and writing of ToolDescriptor records.
#include "commands/mcp/tool_descriptor.h"

#include <fmt/format.h>

namespace commands::mcp {
namespace {

using nlohmann::ordered_json;

// How a value found in a payload is named in a type error.
std::string describe_value(const ordered_json& value) {
  switch (value.type()) {
    case ordered_json::value_t::null: return "null";
    case ordered_json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case ordered_json::value_t::number_integer:
    case ordered_json::value_t::number_unsigned: return fmt::format("integer `{}`", value.dump());
    case ordered_json::value_t::number_float: return fmt::format("floating point `{}`", value.dump());
    case ordered_json::value_t::string: return fmt::format("string {}", value.dump());
    case ordered_json::value_t::array: return "sequence";
    case ordered_json::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace

base::Result<ToolDescriptor, std::string> read_tool_descriptor(const ordered_json& value) {
  if (!value.is_object()) {
    return base::Err(fmt::format("invalid type: {}, expected struct ToolDescriptor", describe_value(value)));
  }
  ToolDescriptor tool;
  bool have_name = false;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.key() == "name") {
      if (!it->is_string()) {
        return base::Err(fmt::format("invalid type: {}, expected a string", describe_value(*it)));
      }
      tool.name = it->get<std::string>();
      have_name = true;
    } else {
      tool.rest[it.key()] = *it;
    }
  }
  if (!have_name) return base::Err(std::string("missing field `name`"));
  return tool;
}

base::Result<std::vector<ToolDescriptor>, std::string> read_tool_descriptors(const ordered_json& value) {
  if (!value.is_array()) {
    return base::Err(fmt::format("invalid type: {}, expected a sequence", describe_value(value)));
  }
  std::vector<ToolDescriptor> tools;
  tools.reserve(value.size());
  for (const auto& element : value) {
    TRY_ASSIGN(auto tool, read_tool_descriptor(element));
    tools.push_back(std::move(tool));
  }
  return tools;
}

ordered_json tool_descriptor_to_value(const ToolDescriptor& tool) {
  ordered_json out = ordered_json::object();
  out["name"] = tool.name;
  for (auto it = tool.rest.begin(); it != tool.rest.end(); ++it) out[it.key()] = *it;
  return out;
}

ordered_json tool_list_to_value(const std::vector<ToolDescriptor>& tools) {
  ordered_json out = ordered_json::array();
  for (const auto& tool : tools) out.push_back(tool_descriptor_to_value(tool));
  return out;
}

}  // namespace commands::mcp

// Reading and writing of ToolDescriptor records.
#include "commands/mcp/tool_descriptor.h"

#include "base/json/record_reader.h"

namespace commands::mcp {

using nlohmann::ordered_json;

// The spec is built on the first call and shared afterwards, so the returned reference stays valid
// for the rest of the program.
const base::json::RecordSpec& json_record_spec(base::json::Tag<ToolDescriptor>) {
  static const base::json::RecordSpec spec{"ToolDescriptor",
                                           {base::json::required_field<&ToolDescriptor::name>("name")},
                                           base::json::pass_through<&ToolDescriptor::rest>};
  return spec;
}

base::Result<ToolDescriptor, std::string> read_tool_descriptor(const ordered_json& value) {
  return base::json::read_from_value<ToolDescriptor>(value).map_error(
      [](base::json::ReadError error) { return error.to_string(); });
}

base::Result<std::vector<ToolDescriptor>, std::string> read_tool_descriptors(const ordered_json& value) {
  // One unreadable element fails the whole read; the caller gets either the full list or an error
  // text.
  return base::json::read_from_value<std::vector<ToolDescriptor>>(value).map_error(
      [](base::json::ReadError error) { return error.to_string(); });
}

ordered_json tool_descriptor_to_value(const ToolDescriptor& tool) {
  ordered_json out = ordered_json::object();
  out["name"] = tool.name;
  // Assigning by key would overwrite the name set above, so `rest` must not hold a `name`. For
  // example, name "a" with rest {"title":"T"} gives {"name":"a","title":"T"}.
  for (auto it = tool.rest.begin(); it != tool.rest.end(); ++it) out[it.key()] = *it;
  return out;
}

ordered_json tool_list_to_value(const std::vector<ToolDescriptor>& tools) {
  // Starting from an array makes an empty list come out as [] rather than null.
  ordered_json out = ordered_json::array();
  for (const auto& tool : tools) out.push_back(tool_descriptor_to_value(tool));
  return out;
}

}  // namespace commands::mcp

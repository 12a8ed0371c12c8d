// ToolDescriptor: one tool as the interface describes it to the tool server.
//
// Only `name` is read; every other member is kept as it came and handed back by
// tools/list, after `name`.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace base::json {
template <typename T>
struct Tag;
struct RecordSpec;
}  // namespace base::json

namespace commands::mcp {

struct ToolDescriptor {
  std::string name;
  nlohmann::ordered_json rest = nlohmann::ordered_json::object();  // members after `name`
};

// How the payload readers read a descriptor: `name`, everything else kept in `rest`.
const base::json::RecordSpec& json_record_spec(base::json::Tag<ToolDescriptor>);

// Reads one descriptor; the error is the reading error's text.
base::Result<ToolDescriptor, std::string> read_tool_descriptor(const nlohmann::ordered_json& value);
// Reads the `tools` argument: an array of descriptors, element by element.
base::Result<std::vector<ToolDescriptor>, std::string> read_tool_descriptors(
    const nlohmann::ordered_json& value);

nlohmann::ordered_json tool_descriptor_to_value(const ToolDescriptor& tool);
nlohmann::ordered_json tool_list_to_value(const std::vector<ToolDescriptor>& tools);

}  // namespace commands::mcp

// The reasons a JSON value fails to convert to an argument's type, worded the way the
// interface has always seen them: `invalid type: string "yes", expected a boolean`.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace ipc {

// "string \"yes\"", "integer `5`", "floating point `1.5`", "boolean `true`", "null",
// "sequence", "map".
std::string describe_json_value(const nlohmann::ordered_json& value);
// "invalid type: {found}, expected {expected}"
std::string invalid_type_reason(const nlohmann::ordered_json& found, std::string_view expected);
// "invalid value: {found}, expected {expected}" (an integer out of the kind's range)
std::string invalid_value_reason(const nlohmann::ordered_json& found, std::string_view expected);

}  // namespace ipc

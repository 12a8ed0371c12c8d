// Lenient readers of mutation arguments: an absent member, a member of the wrong JSON
// type, or (for integers) a number that is not an integer in the signed 64-bit range
// counts as absent. Required strings are read with store::localdb::str_arg.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/localdb/types.h"

namespace store::localdb {

// The member, or null when the arguments are not an object or lack it.
const Json* arg_member(const Json& args, std::string_view key);

// The member's value when present (null included).
std::optional<Json> opt_arg(const Json& args, std::string_view key);
// The member's value when present and not null.
std::optional<Json> opt_non_null_arg(const Json& args, std::string_view key);
std::optional<std::string> opt_string_arg(const Json& args, std::string_view key);
std::optional<int64_t> opt_i64_arg(const Json& args, std::string_view key);
// An integer member in the signed 64-bit range, else io "missing number arg: {key}".
Result<int64_t> required_i64_arg(const Json& args, std::string_view key);

// The distinct string elements of the array member, first occurrence kept.
std::vector<std::string> string_list_arg(const Json& args, std::string_view key);

// The elements of the array member; empty when absent or not an array.
std::vector<Json> array_arg(const Json& args, std::string_view key);

// Note steps are stored as a JSON array of strings (the interface's serialized
// steps); anything else would make every later read of the note fail.
inline constexpr std::string_view kStepsNotStrings = "steps must be an array of strings";
bool is_step_list(const Json& steps);

}  // namespace store::localdb

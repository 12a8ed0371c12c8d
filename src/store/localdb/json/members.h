// Small readings and conversions of JSON values that store operations share.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "base/result.h"

namespace store::localdb::json {

// An object loses its top-level null members; other values come back unchanged.
nlohmann::ordered_json drop_null_members(nlohmann::ordered_json value);

// The member `key` of `object`; null when `object` is no object or has no such member.
const nlohmann::ordered_json* find_member(const nlohmann::ordered_json& object, std::string_view key);

// The member's text when `value` is an object whose member is a string, else `fallback`.
std::string string_member_or(const nlohmann::ordered_json& value, std::string_view key, std::string_view fallback);

// Absent, null, "" and [] are empty; false, 0 and {} are not.
bool is_empty_value(const nlohmann::ordered_json* value);

// `order` of an object as a signed 64-bit number (saturating; floats truncated).
std::optional<int64_t> get_order_number(const nlohmann::ordered_json& doc);

// A text argument that may clear its member: none when `value` is absent (the member is
// left alone); the text trimmed of Unicode White_Space when that leaves any; an empty
// text (the member is cleared) for a blank string or a value that is no string.
std::optional<std::string> opt_trimmed_string(const nlohmann::ordered_json* value);

// Parses a JSON text; the reader's message on failure.
base::Result<nlohmann::ordered_json, std::string> parse_text(std::string_view text);

// The texts as a JSON array of strings, in their order.
nlohmann::ordered_json texts_json(const std::vector<std::string>& texts);

}  // namespace store::localdb::json

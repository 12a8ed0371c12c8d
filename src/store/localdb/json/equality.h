// Equalities of JSON values the store uses to tell whether something really changed.
// Absent values are passed as null pointers.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <span>
#include <string_view>

namespace json {

// Same type and value; an integer never equals a float, integers compare by value
// whatever their sign form, floats by value; arrays and objects member by member.
bool strictly_equal(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

// Both absent are equal, absent and present differ, otherwise strictly_equal.
bool opt_values_equal(const nlohmann::ordered_json* a, const nlohmann::ordered_json* b);

// Whether some element is strictly equal to the value.
bool slice_contains_value(std::span<const nlohmann::ordered_json> list, const nlohmann::ordered_json& value);

// Absent equals null, numbers compare as doubles, a missing object member equals null.
bool loosely_equal(const nlohmann::ordered_json* a, const nlohmann::ordered_json* b);

// Both parsed and loosely equal; when either is not JSON, byte-identical.
bool texts_loosely_equal(std::string_view a, std::string_view b);

}  // namespace json

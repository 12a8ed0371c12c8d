// Equalities of optional JSON values and lists, over the strict and loose equalities
// of base/json. Absent values are passed as null pointers.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <span>
#include <string_view>

namespace store::localdb::json {

// Both absent are equal, absent and present differ, otherwise strict equality
// (store::localdb::json_values_identical: an integer never equals a float).
bool opt_values_equal(const nlohmann::ordered_json* a, const nlohmann::ordered_json* b);

// Whether some element is strictly equal to the value.
bool slice_contains_value(std::span<const nlohmann::ordered_json> list, const nlohmann::ordered_json& value);

// Both parsed and loosely equal (base::json::loosely_equal); when either is not JSON, byte-identical.
bool texts_loosely_equal(std::string_view a, std::string_view b);

}  // namespace store::localdb::json

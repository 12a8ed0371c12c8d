// Loose equality of JSON values, used to tell whether a value really changed:
// an absent value (nullptr) equals null and nothing else, numbers compare by
// their values as doubles (2 equals 2.0), arrays element by element, objects
// member by member with a missing member counting as null ({"a":null} equals
// {}), values of different types are unequal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace base::json {

bool loosely_equal(const nlohmann::ordered_json* a, const nlohmann::ordered_json* b);
inline bool loosely_equal(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
  return loosely_equal(&a, &b);
}

// The object step: true when some member name of a or of b holds two values
// that are not loosely equal. Both must be objects.
bool loosely_equal_members_differ(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

// The texts of the values in order, or none as soon as one is not a text.
std::optional<std::vector<std::string>> collect_strings_or_none(const std::vector<nlohmann::ordered_json>& values);
// The same for the elements of a JSON array; a value that is not an array is none.
std::optional<std::vector<std::string>> collect_strings_or_none(const nlohmann::ordered_json& array);

}  // namespace base::json

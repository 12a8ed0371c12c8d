// Loose equality of JSON values.
#include "base/json/loosely_equal.h"

#include <nlohmann/json.hpp>

#include "base/json/member_lookup.h"
#include "base/json/number_conversions.h"

namespace base::json {

using Json = nlohmann::ordered_json;

bool loosely_equal(const Json* a, const Json* b) {
  if (!a || !b) {
    const Json* present = a ? a : b;
    return !present || present->is_null();
  }
  // Must come before the type check, because 2 and 2.0 have different JSON types and would be
  // found unequal there.
  if (a->is_number() && b->is_number()) return number_to_f64(*a) == number_to_f64(*b);
  if (a->type() != b->type()) return false;
  switch (a->type()) {
    case Json::value_t::array: {
      if (a->size() != b->size()) return false;
      for (size_t i = 0; i < a->size(); ++i) {
        if (!loosely_equal(&(*a)[i], &(*b)[i])) return false;
      }
      return true;
    }
    case Json::value_t::object: return !loosely_equal_members_differ(*a, *b);
    default: return *a == *b;  // null, boolean, string, binary
  }
}

bool loosely_equal_members_differ(const Json& a, const Json& b) {
  // Both lookups refer into a and b without copying, so the objects must not change while they are
  // in use.
  detail::MemberLookup in_a(a);
  detail::MemberLookup in_b(b);
  // Names present in both are looked at twice; that changes no result.
  for (const Json* side : {&a, &b}) {
    // Both sides are walked because a name held by only one object would be missed from the other.
    // The missing side is found as nullptr, so {"a":1} differs from {} while {"a":null} does not.
    for (auto it = side->begin(); it != side->end(); ++it) {
      if (!loosely_equal(in_a.find(it.key()), in_b.find(it.key()))) return true;
    }
  }
  return false;
}

// An empty list gives an empty vector, not none, so callers can tell "no texts" from "not all
// texts".
std::optional<std::vector<std::string>> collect_strings_or_none(const std::vector<Json>& values) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const Json& v : values) {
    if (!v.is_string()) return std::nullopt;
    texts.push_back(v.get<std::string>());
  }
  return texts;
}

std::optional<std::vector<std::string>> collect_strings_or_none(const Json& array) {
  if (!array.is_array()) return std::nullopt;
  return collect_strings_or_none(array.get_ref<const Json::array_t&>());
}

}  // namespace base::json

// Finding members of two JSON objects by name without a quadratic pass:
// small objects are searched in place, larger ones through a hash index.
// Internal to the JSON comparisons.
#pragma once

#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace base::json::detail {

class MemberLookup {
 public:
  explicit MemberLookup(const nlohmann::ordered_json& object);
  // The member of that name, or nullptr.
  const nlohmann::ordered_json* find(std::string_view name) const;

 private:
  const nlohmann::ordered_json& object_;
  std::unordered_map<std::string_view, const nlohmann::ordered_json*> index_;
};

}  // namespace base::json::detail

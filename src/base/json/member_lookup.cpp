// Member lookup for object comparisons.
#include "base/json/member_lookup.h"

namespace base::json::detail {
namespace {

// Up to this many members a linear search beats building an index.
constexpr size_t kLinearLookup = 16;

}  // namespace

MemberLookup::MemberLookup(const nlohmann::ordered_json& object) : object_(object) {
  if (object.size() <= kLinearLookup) return;
  index_.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) index_.emplace(it.key(), &it.value());
}

const nlohmann::ordered_json* MemberLookup::find(std::string_view name) const {
  if (object_.size() <= kLinearLookup) {
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      if (it.key() == name) return &it.value();
    }
    return nullptr;
  }
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : it->second;
}

}  // namespace base::json::detail

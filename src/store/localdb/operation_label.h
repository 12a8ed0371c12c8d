// The short English label of a trash operation ("Delete page Overview", "Remove 3 patents").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace store::localdb {

// Only the first name is used, and only for one item.
std::string operation_label(std::string_view kind, std::span<const std::string> names, uint64_t count);

}  // namespace store::localdb

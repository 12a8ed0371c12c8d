// The page lists of the --pages options: "1,3-5" -> {1, 3, 4, 5}.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

namespace folioscan::cli {

// Page numbers from 1; none on a malformed list.
std::optional<std::set<std::uint32_t>> parse_pages(std::string_view list);

}  // namespace folioscan::cli

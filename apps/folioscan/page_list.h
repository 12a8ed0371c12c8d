// The --pages argument of the subcommands: "1,3-5" -> {1, 3, 4, 5}.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

namespace folioscan::cli {

// None on a malformed list (empty parts, page 0, descending or very wide ranges).
std::optional<std::set<std::uint32_t>> parse_pages(std::string_view list);

}  // namespace folioscan::cli

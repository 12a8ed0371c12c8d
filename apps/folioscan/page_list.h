// The --pages argument of the subcommands: "1,3-5" -> {1, 3, 4, 5}.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/result.h"

namespace folioscan::cli {

// Ranges wider than this are refused rather than expanded.
inline constexpr std::uint32_t kMaxPageRange = 1000000;

// The pages named, or why the list names none: an empty list or part, page
// 0 (pages count from 1), a descending or very wide range, a part that is no
// number.
base::Result<std::set<std::uint32_t>, std::string> parse_pages(std::string_view list);

// The message for a refused list, "bad page list '0': pages count from 1".
std::string bad_page_list(std::string_view list, std::string_view reason);

}  // namespace folioscan::cli

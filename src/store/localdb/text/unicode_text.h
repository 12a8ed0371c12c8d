// Unicode text operations the store's derived texts need (search and sort keys,
// summaries, trimmed names). Inputs are UTF-8; invalid sequences pass through as U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace store::localdb {

// Full Unicode lowercase mapping (not locale-tailored).
std::string to_lower_unicode(std::string_view text);

// Removes Unicode White_Space characters at both ends.
std::string trim_white_space(std::string_view text);

// The first `count` Unicode scalar values.
std::string first_scalars(std::string_view text, std::size_t count);

}  // namespace store::localdb

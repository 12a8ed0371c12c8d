// Which of the caller's headers go upstream, and in what form.
//
// Headers that would replace the provider key or break the framing are dropped; every
// other header must be a well-formed field, since a name or value holding a line break
// would let the caller write headers of its own choosing after the filter.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace commands::ai {

// Compared lower-cased.
inline constexpr std::array<std::string_view, 6> kDroppedHeaders = {
    "host", "x-api-key", "connection", "authorization", "x-goog-api-key", "content-length",
};

// An HTTP token: one or more of the characters allowed in a method or a header name.
bool is_http_token(std::string_view text);
// A header value without CR, LF or NUL.
bool is_header_value(std::string_view value);

// The caller's headers that are forwarded, as "Name: value" lines in the form libcurl takes
// (an empty value is written "Name;"). An unusable name or value fails with a
// "builder error" text naming the header, never its value.
base::Result<std::vector<std::string>, std::string> forwarded_header_lines(
    const std::map<std::string, std::string>& headers);

}  // namespace commands::ai

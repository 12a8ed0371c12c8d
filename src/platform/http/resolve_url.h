// A reference (a Location value) resolved against the URL it came with, the way the
// client itself reads URLs, so that what a caller checks is what the client will fetch.
#pragma once

#include <optional>
#include <string>

namespace platform::http {

// None when either does not parse.
std::optional<std::string> resolve_url(const std::string& base, const std::string& reference);

}  // namespace platform::http

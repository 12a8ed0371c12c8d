// The main window's navigation policy: about:blank, the allowed origins, and blob
// URLs whose inner URL has one of those origins.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The packed interface's origin, then the hosted browser service whose live view the
// interface embeds.
std::vector<std::string> allowed_navigation_origins(std::string_view app_origin);

bool navigation_allowed(std::string_view url, const std::vector<std::string>& allowed_origins);

// Whether a frame may show `url` under the security policy's frame-src sources
// ("'self'", "https://host", "https://*.domain"); about:srcdoc and about:blank frames
// are the page's own.
bool frame_allowed(std::string_view url, std::string_view frame_sources, std::string_view app_origin);

}  // namespace shell

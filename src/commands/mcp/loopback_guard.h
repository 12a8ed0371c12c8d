// Checks that keep web pages away from the tool server: a browser tricked by DNS
// rebinding sends the attacker's host name in Host, and any cross-site fetch carries
// an Origin. Only loopback names pass.
#pragma once

#include <string_view>

namespace commands::mcp {

// A loopback host by base::url::is_loopback_host ("localhost", "[::1]", 127.0.0.0/8 in
// dotted form), with an optional ":port".
bool is_loopback_host(std::string_view host);
// "http://" or "https://" followed by a loopback host as above, nothing after it.
bool is_loopback_origin(std::string_view origin);

}  // namespace commands::mcp

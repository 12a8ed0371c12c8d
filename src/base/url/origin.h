// The origin of a URL, as the program compares origins: the navigation policy, the
// command gate of the window and the AI proxy's upstream all take it from here, so they
// agree on case and on which port is a scheme's default.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base::url {

// The port a scheme means when its URL names none (http and ws 80, https and wss 443,
// ftp 21); none for any other scheme. `scheme` is lower case.
std::optional<unsigned> default_port(std::string_view scheme);

// "scheme://host[:port]", scheme and host in lower case, the scheme's default port left
// out; none when the text is no absolute URL or has no host. The host is the authority's
// own text, so "http://127.0.0.1.example.com/" has the host "127.0.0.1.example.com".
std::optional<std::string> origin(std::string_view url);

// Whether a host, as written in a URL (no port), names the loopback interface:
// "localhost", "[::1]", or an IPv4 address of 127.0.0.0/8 written as four decimal parts without leading zeros.
// Decided from the text alone and in one place, so that a name which merely begins like
// an address ("127.0.0.1.example.com", "127.0.0.1evil.example") never counts, whatever a
// URL parser makes of it. Letter case does not matter.
bool is_loopback_host(std::string_view host);

}  // namespace base::url

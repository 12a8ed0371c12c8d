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
// out; none when the text is no absolute URL or has no host.
std::optional<std::string> origin(std::string_view url);

}  // namespace base::url

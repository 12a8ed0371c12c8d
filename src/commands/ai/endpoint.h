// Endpoints of the provider proxy: the base an `upstream` URL names, and where a stored
// provider key may be sent.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace commands::ai {

// The base "{scheme}://{host}" or "{scheme}://{host}:{port}" (port only when not the
// scheme's default) of an absolute http or https URL; path, query, fragment and user
// information are dropped. A host that ends in a number is an IPv4 address in any of the
// forms URLs allow (2130706433, 0177.0.0.1, 0x7f.1) and comes out dotted (127.0.0.1), so
// that the loopback interface is known as such whichever way it is written. Fails with
// the URL parser's text ("relative URL without a base", "invalid port number", "empty
// host", "invalid IPv4 address", "invalid IPv6 address", "invalid domain character"),
// "unsupported endpoint scheme: {}" or "endpoint has no host".
base::Result<std::string, std::string> check_endpoint(std::string_view text);

// Whether a base (as made by check_endpoint) names the loopback interface, by the text of
// its host (base::url::is_loopback_host): 127.0.0.0/8 in full dotted form, [::1] or
// localhost.
bool is_loopback_base(std::string_view base);

// Whether a provider key may be attached to a request to `base` (a base as made by
// check_endpoint): only over https, or to the loopback interface, where plain http never
// leaves the machine.
bool key_may_travel_to(std::string_view base);

}  // namespace commands::ai

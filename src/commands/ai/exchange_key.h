// The key under which a proxied exchange takes its slot: the origin it is sent to.
//
// Slots are per upstream origin, not per provider name, so that one stalled upstream
// (a compatible server that hangs) cannot hold up the same provider's requests to a
// working one. A request the exchange will refuse at once (an unknown provider, an
// upstream that does not parse) shares the empty key, so made-up names cannot each
// claim slots of their own.
#pragma once

#include <string>

#include "commands/ai/proxy_request.h"

namespace commands::ai {

std::string exchange_key(const ProxyRequest& request);

}  // namespace commands::ai

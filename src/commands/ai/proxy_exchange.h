// The exchange of proxy_ai_request once its call has been read: the checks that are
// reported on the channel, the provider key, the upstream request and its cancellation.
//
// From here on every failure, cancellation included, is exactly one "error" event; the
// command itself resolves with null.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "commands/ai/ai_state.h"
#include "commands/ai/ai_stream_event.h"
#include "commands/ai/forward_request.h"
#include "commands/ai/proxy_request.h"

namespace commands::ai {

// Reads a provider key by its secret name: none when nothing is stored, or the display
// text of the credential store's failure. It may block: the exchange runs on the blocking
// pool.
using SecretReader = std::function<base::Result<std::optional<std::string>, std::string>(std::string_view name)>;

// The upstream request of a call, or the error text that ends the exchange.
base::Result<PreparedRequest, std::string> prepare_request(const ProxyRequest& request, const SecretReader& read_key);

// Runs the whole exchange, registering and unregistering the request's cancel id.
void run_proxy_exchange(const ProxyRequest& request, AiState& state, const SecretReader& read_key, EventSink& sink);

}  // namespace commands::ai

// forward_request: one upstream HTTP exchange of the provider proxy, streamed to the
// channel as it arrives, and abandoned at once when its cancel signal fires.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "commands/ai/ai_state.h"
#include "commands/ai/ai_stream_event.h"
#include "commands/ai/proxy_timeouts.h"

namespace commands::ai {

struct PreparedRequest {
  std::string url;
  std::string method;  // an HTTP token, sent as given
  std::vector<std::string> header_lines;  // "Name: value", in libcurl's form
  std::vector<std::uint8_t> body;         // empty: no body
  // Never through a proxy from the environment: set for the loopback interface, which a
  // proxy cannot reach and where plain http is only safe because it stays on the machine.
  bool direct = false;
};

// Sends the request and streams "status", "chunk" and "done" to `sink`. A cancel sends
// the "request aborted" error itself and counts as finished. A closed channel ends the
// exchange quietly. Any other failure is the error text for the caller to report.
//
// Redirects are not followed: a 3xx reaches the caller as its status, so that the
// provider key never travels to another address. Only http and https are spoken.
//
// Each limit of `timeouts` that passes ends the exchange with an error naming it, so
// that the exchange's slot is free again.
base::Result<void, std::string> forward_request(const PreparedRequest& request, EventSink& sink,
                                                CancelSignal* cancel, const ProxyTimeouts& timeouts = {});

}  // namespace commands::ai

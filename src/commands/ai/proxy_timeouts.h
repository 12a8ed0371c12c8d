// The time limits of one proxied provider exchange, all in one place.
//
// Streamed model output may pause for a long while between pieces (a model thinking, a
// tool running on the provider's side), so the limits are generous; they exist so that
// an upstream that stops answering cannot keep one of the few exchange slots forever.
#pragma once

#include <chrono>

namespace commands::ai {

struct ProxyTimeouts {
  // From the start of the exchange until the connection (TLS included) stands.
  std::chrono::milliseconds connect{std::chrono::seconds(30)};
  // From the start of the exchange until the response head has arrived.
  std::chrono::milliseconds response_head{std::chrono::seconds(120)};
  // Between two pieces of the body, and while the page has no room for the next one.
  std::chrono::milliseconds idle{std::chrono::seconds(300)};
};

}  // namespace commands::ai

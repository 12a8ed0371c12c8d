// The time limits of one proxied provider exchange, all in one place.
//
// They bound idleness, never length: a long non-streamed answer keeps the provider
// silent until it is complete, often for minutes, and streamed output may pause while a
// model thinks or a tool runs on the provider's side. So the head may take as long as
// providers themselves allow a request, and a body stalls only when nothing arrives for
// as long again. The limits exist so that an upstream that stopped answering cannot keep
// its provider's exchange slot forever. They are a setting of the AI state
// (AiState::set_timeouts); the defaults are what the program runs with.
#pragma once

#include <chrono>

namespace commands::ai {

struct ProxyTimeouts {
  // From the start of the exchange until the connection (TLS included) stands.
  std::chrono::milliseconds connect{std::chrono::seconds(30)};
  // From the start of the exchange until the response head has arrived: at least the
  // ten minutes providers give a long request.
  std::chrono::milliseconds response_head{std::chrono::minutes(10)};
  // Between two pieces of the body, and while the page has no room for the next one.
  std::chrono::milliseconds idle{std::chrono::minutes(10)};
};

}  // namespace commands::ai

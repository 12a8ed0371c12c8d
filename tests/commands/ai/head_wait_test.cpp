// Long answers: a provider may take minutes before the first byte of a long non-streamed
// answer. The exchange bounds idleness only: the head may come as late as the head wait
// allows (ten minutes unless set otherwise; the tests set it lower), and a body that
// pauses shorter than the idle bound goes on.
#include <gtest/gtest.h>

#include "commands/ai/ai_state.h"
#include "commands/ai/held_upstream.h"
#include "commands/ai/proxy_exchange.h"
#include "commands/ai/recording_sink.h"

namespace {

using namespace commands::ai;
using namespace std::chrono_literals;
using nlohmann::ordered_json;
using testing_ai::HeldAnswer;
using testing_ai::HeldUpstream;
using testing_ai::RecordingSink;

ProxyRequest request_to(const HeldUpstream& upstream) {
  ProxyRequest request;
  request.provider = "anthropic";
  request.path = "/v1/messages";
  request.method = "POST";
  request.upstream = upstream.base();
  const std::string body = R"({"stream":false})";
  request.body.assign(body.begin(), body.end());
  return request;
}

SecretReader reader() {
  return [](std::string_view) -> base::Result<std::optional<std::string>, std::string> {
    return std::optional<std::string>("sk-test");
  };
}

std::string body_of(const std::vector<ordered_json>& events) {
  std::string body;
  for (const auto& e : events) {
    if (e["type"] == "chunk") {
      for (const auto& b : e["bytes"]) body.push_back(static_cast<char>(b.get<int>()));
    }
  }
  return body;
}

TEST(HeadWait, TheDefaultsLetAProviderTakeTenMinutes) {
  const ProxyTimeouts defaults;
  EXPECT_GE(defaults.response_head, 10min);
  EXPECT_GE(defaults.idle, 10min);
  EXPECT_EQ(AiState().timeouts().response_head, defaults.response_head);
}

// The scaled-down picture of a head after 150 s under the ten-minute wait: a head well
// past the old fixed bound's share of the wait (and past the connect limit) arrives, and
// so does a body that pauses for most of the idle bound.
TEST(HeadWait, ALateHeadAndAPausingBodyAreAnswered) {
  AiState state;
  state.set_timeouts(ProxyTimeouts{300ms, 2s, 2s});
  HeldUpstream upstream(HeldAnswer{1200ms, false, 1200ms});
  RecordingSink sink;
  run_proxy_exchange(request_to(upstream), state, reader(), sink);
  const auto events = sink.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front()["type"], "status");
  EXPECT_EQ(events.front()["status"], 200);
  EXPECT_EQ(body_of(events), "ok done");
  EXPECT_EQ(events.back(), AiStreamEvent::done());
}

TEST(HeadWait, AHeadThatNeverComesEndsAtTheWaitNamingIt) {
  AiState state;
  state.set_timeouts(ProxyTimeouts{300ms, 700ms, 2s});
  HeldUpstream upstream(HeldAnswer{0ms, true, 0ms});
  RecordingSink sink;
  run_proxy_exchange(request_to(upstream), state, reader(), sink);
  EXPECT_EQ(sink.events(), std::vector<ordered_json>{AiStreamEvent::error(
                               "error sending request: no response head within 700 ms")});
  EXPECT_TRUE(upstream.wait_clients_gone(1, 5s)) << "the connection was not dropped";
}

}  // namespace

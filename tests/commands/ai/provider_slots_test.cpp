// Exchange slots per upstream origin: slow exchanges to one upstream neither refuse nor
// hold up those to another, of the same provider or not; beyond its bound an upstream's
// requests wait in a queue instead of being refused, and each is told that it waits; a
// cancel frees its slot at once for the next in line, and a cancel of a request still in
// the queue ends it at once without it reaching the upstream.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "commands/ai/ai_state.h"
#include "commands/ai/fake_provider.h"
#include "commands/ai/held_upstream.h"
#include "commands/ai/register_commands.h"
#include "framework/support/fake_webview.h"
#include "ipc/dispatcher.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using testing_ai::base64;
using testing_ai::HeldAnswer;
using testing_ai::HeldUpstream;

// Counts the answers of calls that stay open for a while.
class Answers : public framework::ReplySink {
 public:
  void resolve(framework::InvokeResponseBody) override {
    std::lock_guard lock(mutex_);
    ++resolved_;
    changed_.notify_all();
  }
  void reject(std::string error_json) override {
    std::lock_guard lock(mutex_);
    (void)error_json;
    ++rejected_;
    changed_.notify_all();
  }
  bool wait_resolved(int count, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return resolved_ >= count; });
  }
  int resolved() {
    std::lock_guard lock(mutex_);
    return resolved_;
  }
  int rejected() {
    std::lock_guard lock(mutex_);
    return rejected_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int resolved_ = 0;
  int rejected_ = 0;
};

class ProviderSlots : public ::testing::Test {
 protected:
  ProviderSlots() : app_({2, 2}) {
    ::setenv("VANTRELO_CREDENTIAL_STORE", "memory", 1);
    commands::ai::register_state(app_, "com.vantrelo.desktop");
    auto table = std::make_shared<ipc::CommandTable>();
    commands::ai::register_commands(*table);
    dispatcher_ = std::make_unique<ipc::Dispatcher>(app_, table);
    view_ = std::make_shared<framework::FakeWebview>();
    answers_ = std::make_shared<Answers>();
    state().exchanges().set_per_key(kSlots);
    for (const char* key : {"anthropic_api_key", "openai_api_key"}) {
      send("secret_set", Json{{"key", key}, {"value", "k"}}, {});
    }
    EXPECT_TRUE(answers_->wait_resolved(2));
  }
  ~ProviderSlots() override { app_.shutdown(); }

  commands::ai::AiState& state() { return app_.state<commands::ai::AiState>(); }

  void send(const char* command, framework::InvokeBody body, framework::Headers headers) {
    framework::InvokeMessage message;
    message.webview = view_;
    message.command = command;
    message.body = std::move(body);
    message.headers = std::move(headers);
    dispatcher_->invoke(std::move(message), framework::InvokeResolver(answers_));
  }

  // A proxied GET on channel `channel`, cancellable by "c{channel}".
  void proxy(const std::string& provider, const HeldUpstream& upstream, std::uint32_t channel) {
    framework::Headers headers;
    headers.set("Channel", "__CHANNEL__:" + std::to_string(channel));
    headers.set("Provider", provider);
    headers.set("Path", "/r" + std::to_string(channel));
    headers.set("Method", "GET");
    headers.set("Request-Headers", base64("{}"));
    headers.set("Upstream", upstream.base());
    headers.set("Cancel", "c" + std::to_string(channel));
    send("proxy_ai_request", framework::Bytes{}, headers);
  }

  void cancel(std::uint32_t channel) { send("cancel_ai_request", Json{{"id", "c" + std::to_string(channel)}}, {}); }

  bool wait_last(std::uint32_t channel, const std::string& message, std::chrono::milliseconds limit = 10s) {
    // The deliveries are handed in under the view's lock: they are read as given.
    return view_->wait_for([&](const std::vector<framework::FakeWebview::Delivery>& deliveries) {
      for (auto it = deliveries.rbegin(); it != deliveries.rend(); ++it) {
        if (it->kind == framework::FakeWebview::Delivery::Kind::Channel && it->channel == channel) {
          return it->json == message;
        }
      }
      return false;
    }, limit);
  }

  bool wait_queued(const HeldUpstream& upstream, std::size_t count) {
    for (int i = 0; i < 5000; ++i) {
      if (state().exchanges().queued(upstream.base()) >= count) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  static constexpr std::size_t kSlots = 2;
  framework::AppHandle app_;
  std::unique_ptr<ipc::Dispatcher> dispatcher_;
  std::shared_ptr<framework::FakeWebview> view_;
  std::shared_ptr<Answers> answers_;
};

TEST_F(ProviderSlots, SlowExchangesOfOneUpstreamQueueItsOwnAndLeaveOthersAlone) {
  HeldUpstream slow(HeldAnswer{0ms, true, 0ms});
  HeldUpstream quick(HeldAnswer{});
  HeldUpstream also_quick(HeldAnswer{});
  // One at a time, so that which run and which wait is known.
  proxy("openai", slow, 1);
  proxy("openai", slow, 2);
  ASSERT_TRUE(slow.wait_arrived(kSlots, 10s));
  proxy("openai", slow, 3);
  ASSERT_TRUE(wait_queued(slow, 1));
  proxy("openai", slow, 4);
  ASSERT_TRUE(wait_queued(slow, 2));
  // Those in line were told so, with how many wait before them.
  EXPECT_EQ(view_->channel_messages(3), (std::vector<std::string>{R"({"type":"queued","ahead":0})"}));
  EXPECT_EQ(view_->channel_messages(4), (std::vector<std::string>{R"({"type":"queued","ahead":1})"}));
  // The same provider at another upstream, and another provider, are answered while
  // every slot of the slow upstream is taken.
  proxy("openai", quick, 10);
  EXPECT_TRUE(wait_last(10, R"({"type":"done"})"));
  proxy("anthropic", also_quick, 11);
  EXPECT_TRUE(wait_last(11, R"({"type":"done"})"));
  EXPECT_EQ(state().exchanges().running(slow.base()), kSlots);
  EXPECT_EQ(state().exchanges().queued(slow.base()), 2u);
  EXPECT_EQ(slow.arrived().size(), kSlots) << "a queued exchange reached the upstream";
  EXPECT_EQ(answers_->rejected(), 0) << "a request was refused instead of queued";

  // A cancel of a running exchange hands its slot to the next in line at once.
  cancel(1);
  EXPECT_TRUE(wait_last(1, R"({"type":"error","message":"request aborted"})"));
  EXPECT_TRUE(slow.wait_arrived(kSlots + 1, 5s)) << "the slot did not pass on";
  EXPECT_EQ(slow.arrived()[kSlots], "/r3");

  // A cancel of one still queued ends it at once; it never reaches the upstream.
  cancel(4);
  EXPECT_TRUE(wait_last(4, R"({"type":"error","message":"request aborted"})", 2s));
  EXPECT_EQ(state().exchanges().queued(slow.base()), 0u);
  slow.release();
  EXPECT_TRUE(wait_last(2, R"({"type":"done"})"));
  EXPECT_TRUE(wait_last(3, R"({"type":"done"})"));
  // Every call answered null: the two cancelled, the two done, the two other upstreams',
  // the two secrets.
  EXPECT_TRUE(answers_->wait_resolved(2 + 6));
  EXPECT_EQ(slow.arrived(), (std::vector<std::string>{slow.arrived()[0], slow.arrived()[1], "/r3"}));
  EXPECT_EQ(view_->channel_messages(4).size(), 2u) << "queued, then aborted";
}

TEST_F(ProviderSlots, ShutdownEndsQueuedAndRunningExchanges) {
  HeldUpstream slow(HeldAnswer{0ms, true, 0ms});
  for (std::uint32_t c = 1; c <= 3; ++c) proxy("openai", slow, c);
  ASSERT_TRUE(slow.wait_arrived(kSlots, 10s));
  ASSERT_TRUE(wait_queued(slow, 1));
  state().shutdown();
  for (std::uint32_t c = 1; c <= 3; ++c) {
    EXPECT_TRUE(wait_last(c, R"({"type":"error","message":"request aborted"})")) << c;
  }
  EXPECT_TRUE(answers_->wait_resolved(2 + 3));
  EXPECT_EQ(state().exchanges().running(), 0u);
}

}  // namespace

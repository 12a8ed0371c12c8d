// The AI commands through the real dispatcher and command table: argument and header
// refusals, the secrets round trip, and a proxied request streamed to the page's channel.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "commands/ai/fake_provider.h"
#include "commands/ai/register_commands.h"
#include "framework/support/fake_webview.h"
#include "ipc/dispatcher.h"

namespace {

using Json = nlohmann::ordered_json;
using testing_ai::base64;
using testing_ai::FakeProvider;
using testing_ai::FakeResponse;

class AnswerSink : public framework::ReplySink {
 public:
  void resolve(framework::InvokeResponseBody body) override {
    put("resolve " + std::get<framework::InvokeResponseBody::Json>(body.value).text);
  }
  void reject(std::string error_json) override { put("reject " + error_json); }
  std::string wait() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !answer_.empty(); });
    return answer_;
  }

 private:
  void put(std::string answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string answer_;
};

class AiCommands : public ::testing::Test {
 protected:
  AiCommands() : app_({2, 2}) {
    // Secrets stay in memory, away from any keyring of the machine.
    ::setenv("VANTRELO_CREDENTIAL_STORE", "memory", 1);
    commands::ai::register_state(app_, "com.vantrelo.desktop");
    auto table = std::make_shared<ipc::CommandTable>();
    commands::ai::register_commands(*table);
    dispatcher_ = std::make_unique<ipc::Dispatcher>(app_, table);
    view_ = std::make_shared<framework::FakeWebview>();
  }
  ~AiCommands() override { app_.shutdown(); }

  std::string call(const char* command, framework::InvokeBody body, framework::Headers headers = {}) {
    framework::InvokeMessage message;
    message.webview = view_;
    message.command = command;
    message.body = std::move(body);
    message.headers = std::move(headers);
    auto sink = std::make_shared<AnswerSink>();
    dispatcher_->invoke(std::move(message), framework::InvokeResolver(sink));
    return sink->wait();
  }

  static framework::Headers proxy_headers(const FakeProvider& server) {
    framework::Headers headers;
    headers.set("Channel", "__CHANNEL__:7");
    headers.set("Provider", "gemini");
    headers.set("Path", "/v1beta/models/m:streamGenerateContent?alt=sse");
    headers.set("Method", "POST");
    headers.set("Request-Headers", base64(R"({"X-Goog-Api-Key":"caller","Accept":"text/event-stream"})"));
    headers.set("Upstream", server.base());
    return headers;
  }

  framework::AppHandle app_;
  std::unique_ptr<ipc::Dispatcher> dispatcher_;
  std::shared_ptr<framework::FakeWebview> view_;
};

TEST_F(AiCommands, SecretsRoundTrip) {
  EXPECT_EQ(call("secret_get", Json{{"key", "gemini_api_key"}}), "resolve null");
  EXPECT_EQ(call("secret_set", Json{{"key", "gemini_api_key"}, {"value", "g-key"}}), "resolve null");
  EXPECT_EQ(call("secret_get", Json{{"key", "gemini_api_key"}}), R"(resolve "g-key")");
  EXPECT_EQ(call("secret_delete", Json{{"key", "gemini_api_key"}}), "resolve null");
  EXPECT_EQ(call("secret_get", Json{{"key", "gemini_api_key"}}), "resolve null");
  EXPECT_EQ(call("secret_set", Json{{"key", "Gemini_api_key"}, {"value", "x"}}),
            R"(reject "secret key not allowed: Gemini_api_key")");
  EXPECT_EQ(call("secret_set", Json{{"key", "gemini_api_key"}, {"value", std::string(1281, 'x')}}),
            R"(reject "Value of 'password encoded as UTF-16' is longer than the platform limit of 2560 chars")");
  // A missing argument is the argument reader's refusal, a JSON string.
  EXPECT_EQ(call("secret_set", Json{{"key", "gemini_api_key"}}).rfind("reject \"", 0), 0u);
}

TEST_F(AiCommands, ProxyRefusesBeforeTheChannelIsUsed) {
  FakeProvider server({200, {}, {"never"}});
  framework::Headers no_channel = proxy_headers(server);
  no_channel.set("channel", "7");
  EXPECT_EQ(call("proxy_ai_request", framework::Bytes{}, no_channel), R"(reject "missing channel header")");
  EXPECT_EQ(call("proxy_ai_request", Json::object(), proxy_headers(server)), R"(reject "request body must arrive raw")");
  EXPECT_TRUE(view_->deliveries().empty());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AiCommands, ProxyStreamsToThePagesChannel) {
  FakeProvider server({200, {{"Content-Type", "text/event-stream"}}, {"data: a\n\n", "data: b\n\n"}});
  ASSERT_EQ(call("secret_set", Json{{"key", "gemini_api_key"}, {"value", "g-key"}}), "resolve null");
  const std::string body = R"({"contents":[]})";
  EXPECT_EQ(call("proxy_ai_request", framework::Bytes(body.begin(), body.end()), proxy_headers(server)),
            "resolve null");
  const auto messages = view_->channel_messages(7);
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages.front().rfind(R"({"type":"status","status":200,"headers":{)", 0), 0u) << messages.front();
  EXPECT_EQ(messages.back(), R"({"type":"done"})");
  EXPECT_EQ(messages[1].rfind(R"({"type":"chunk","bytes":[100,97,116,97,58,32,97,10,10)", 0), 0u) << messages[1];

  const auto received = server.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].target, "/v1beta/models/m:streamGenerateContent?alt=sse");
  EXPECT_EQ(received[0].headers.at("x-goog-api-key"), "g-key");
  EXPECT_EQ(received[0].headers.at("accept"), "text/event-stream");
  EXPECT_EQ(received[0].body, body);
}

TEST_F(AiCommands, CancelOfAnUnknownIdIsNoFailure) {
  EXPECT_EQ(call("cancel_ai_request", Json{{"id", "never-ran"}}), "resolve null");
  EXPECT_EQ(call("cancel_ai_request", Json::object()).rfind("reject \"", 0), 0u);
}

}  // namespace

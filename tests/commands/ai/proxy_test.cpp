// The provider proxy against a fake provider on 127.0.0.1: streamed events, the key
// header, the header filter, pass-through statuses, missing keys and cancellation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "commands/ai/ai_state.h"
#include "commands/ai/fake_provider.h"
#include "commands/ai/proxy_exchange.h"
#include "commands/ai/recording_sink.h"
#include "commands/ai/secret_commands.h"
#include "platform/secrets/memory_credential_store.h"

namespace {

using namespace commands::ai;
using nlohmann::ordered_json;
using testing_ai::FakeProvider;
using testing_ai::FakeResponse;
using testing_ai::RecordingSink;

constexpr std::chrono::seconds kWait{10};

class Proxy : public ::testing::Test {
 protected:
  Proxy() {
    secrets_.store = std::make_shared<platform::secrets::MemoryCredentialStore>();
    secrets_.service = "com.vantrelo.desktop";
  }

  void store_key(std::string_view name, std::string_view key) {
    ASSERT_TRUE(commands::ai::secret_set(secrets_, name, key).ok());
  }

  SecretReader reader() {
    return [this](std::string_view name) -> base::Result<std::optional<std::string>, std::string> {
      return commands::ai::read_secret(secrets_, name).map_error(commands::display_command_error);
    };
  }

  ProxyRequest request_to(const FakeProvider& server, std::string provider = "anthropic") {
    ProxyRequest request;
    request.provider = std::move(provider);
    request.path = "/v1/messages?beta=true";
    request.method = "POST";
    request.upstream = server.base() + "/dropped/path";
    const std::string body = R"({"model":"m","stream":true})";
    request.body.assign(body.begin(), body.end());
    return request;
  }

  void run(const ProxyRequest& request, RecordingSink& sink) { run_proxy_exchange(request, state_, reader(), sink); }

  static std::string body_of(const std::vector<ordered_json>& events) {
    std::string body;
    for (const auto& event : events) {
      if (event["type"] != "chunk") continue;
      for (const auto& byte : event["bytes"]) body += static_cast<char>(byte.get<int>());
    }
    return body;
  }
  static std::vector<std::string> types_of(const std::vector<ordered_json>& events) {
    std::vector<std::string> types;
    for (const auto& event : events) types.push_back(event["type"].get<std::string>());
    return types;
  }

  commands::ai::SecretsState secrets_;
  AiState state_;
};

TEST_F(Proxy, StreamsPiecesAsTheyArriveWithTheProviderKey) {
  FakeProvider server({200, {{"X-Request-Id", "req-7"}, {"Content-Type", "text/event-stream"}},
                       {"data: one\n\n", "data: two\n\n", "data: three\n\n"}, std::chrono::milliseconds(5), true});
  store_key("anthropic_api_key", "sk-ant-stored");
  ProxyRequest request = request_to(server);
  request.headers = {{"Authorization", "Bearer from-caller"}, {"X-API-KEY", "from-caller"},
                     {"Content-Length", "999"}, {"Host", "elsewhere.example"},
                     {"content-type", "application/json"}, {"anthropic-version", "2023-06-01"},
                     {"X-Empty", ""}};
  RecordingSink sink;
  std::thread proxy([&] { run(request, sink); });
  // The server holds after its first piece: the piece must reach the channel before the
  // rest of the body exists.
  const bool streamed = sink.wait_for([](const ordered_json& e) { return e["type"] == "chunk"; }, kWait);
  server.release();
  proxy.join();
  ASSERT_TRUE(streamed);

  const auto events = sink.events();
  const auto types = types_of(events);
  ASSERT_GE(types.size(), 5u);
  EXPECT_EQ(types.front(), "status");
  EXPECT_EQ(types.back(), "done");
  for (std::size_t i = 1; i + 1 < types.size(); ++i) EXPECT_EQ(types[i], "chunk");
  EXPECT_EQ(events.front()["status"], 200);
  EXPECT_EQ(events.front()["headers"]["x-request-id"], "req-7");
  EXPECT_EQ(events.front()["headers"]["content-type"], "text/event-stream");
  EXPECT_EQ(events.front().dump().rfind(R"({"type":"status","status":200,"headers":{)", 0), 0u);
  EXPECT_EQ(events.back().dump(), R"({"type":"done"})");
  EXPECT_EQ(body_of(events), "data: one\n\ndata: two\n\ndata: three\n\n");

  const auto received = server.requests();
  ASSERT_EQ(received.size(), 1u);
  const auto& headers = received[0].headers;
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].target, "/v1/messages?beta=true");
  EXPECT_EQ(received[0].body, R"({"model":"m","stream":true})");
  EXPECT_EQ(headers.at("x-api-key"), "sk-ant-stored");
  EXPECT_EQ(headers.count("authorization"), 0u);
  EXPECT_EQ(headers.at("host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(headers.at("content-length"), "27");
  EXPECT_EQ(headers.at("content-type"), "application/json");
  EXPECT_EQ(headers.at("anthropic-version"), "2023-06-01");
  EXPECT_EQ(headers.at("x-empty"), "");
  EXPECT_EQ(headers.count("expect"), 0u);
}

TEST_F(Proxy, EachProviderGetsItsOwnKeyHeader) {
  struct Case {
    const char* provider;
    const char* secret;
    const char* header;
    const char* value;
  };
  const Case cases[] = {
      {"anthropic", "anthropic_api_key", "x-api-key", "k-anthropic"},
      {"openai", "openai_api_key", "authorization", "Bearer k-openai"},
      {"gemini", "gemini_api_key", "x-goog-api-key", "k-gemini"},
  };
  for (const auto& c : cases) {
    FakeProvider server({200, {}, {"ok"}});
    store_key(c.secret, std::string("k-") + c.provider);
    ProxyRequest request = request_to(server, c.provider);
    request.headers = {{"authorization", "Bearer caller"}, {"x-goog-api-key", "caller"}, {"X-Api-Key", "caller"}};
    RecordingSink sink;
    run(request, sink);
    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u) << c.provider;
    const auto& headers = received[0].headers;
    EXPECT_EQ(headers.at(c.header), c.value) << c.provider;
    for (const char* other : {"x-api-key", "authorization", "x-goog-api-key"}) {
      if (std::string(other) != c.header) {
        EXPECT_EQ(headers.count(other), 0u) << c.provider << " " << other;
      }
    }
    EXPECT_EQ(types_of(sink.events()).back(), "done");
  }
}

TEST_F(Proxy, NotFoundPassesThroughAsAStatus) {
  FakeProvider server({404, {{"Content-Type", "application/json"}}, {R"({"error":"no such model"})"}});
  store_key("openai_api_key", "sk-open");
  ProxyRequest request = request_to(server, "openai");
  request.method = "GET";
  request.body.clear();
  RecordingSink sink;
  run(request, sink);
  const auto events = sink.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front()["status"], 404);
  EXPECT_EQ(body_of(events), R"({"error":"no such model"})");
  EXPECT_EQ(types_of(events).back(), "done");
  const auto received = server.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].headers.count("content-length"), 0u);
  EXPECT_EQ(received[0].headers.count("content-type"), 0u);
  EXPECT_EQ(received[0].body, "");
}

TEST_F(Proxy, RedirectIsAStatusAndIsNotFollowed) {
  FakeProvider elsewhere({200, {}, {"secret-hungry"}});
  FakeProvider server({307, {{"Location", elsewhere.base() + "/v1/messages"}}, {}});
  store_key("anthropic_api_key", "sk-ant");
  RecordingSink sink;
  run(request_to(server), sink);
  const auto events = sink.events();
  ASSERT_EQ(types_of(events), (std::vector<std::string>{"status", "done"}));
  EXPECT_EQ(events.front()["status"], 307);
  EXPECT_EQ(events.front()["headers"]["location"], elsewhere.base() + "/v1/messages");
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(Proxy, NoStoredKeyEndsWithNoKeyAndSendsNothing) {
  FakeProvider server({200, {}, {"never"}});
  store_key("openai_api_key", "a key of another provider");
  RecordingSink sink;
  run(request_to(server, "anthropic"), sink);
  const auto events = sink.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].dump(), R"({"type":"error","message":"no-key"})");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Proxy, CancelMidStreamAbortsAndDropsTheConnection) {
  FakeProvider server({200, {}, {"first piece", "never sent"}, std::chrono::milliseconds(0), true});
  store_key("anthropic_api_key", "sk-ant");
  ProxyRequest request = request_to(server);
  request.cancel = "request-1";
  RecordingSink sink;
  std::thread proxy([&] { run(request, sink); });
  ASSERT_TRUE(sink.wait_for([](const ordered_json& e) { return e["type"] == "chunk"; }, kWait));
  cancel_ai_request(state_, "request-1");
  proxy.join();
  EXPECT_TRUE(server.wait_client_gone(kWait));

  const auto events = sink.events();
  EXPECT_EQ(types_of(events), (std::vector<std::string>{"status", "chunk", "error"}));
  EXPECT_EQ(events.back().dump(), R"({"type":"error","message":"request aborted"})");
  EXPECT_EQ(body_of(events), "first piece");
  // The finished request took its entry with it: a new registration starts unfired.
  EXPECT_FALSE(register_cancel(state_, "request-1")->try_take());
}

TEST_F(Proxy, CancelBeforeTheRequestStartsEndsItAtOnce) {
  FakeProvider server({200, {}, {"never"}});
  store_key("anthropic_api_key", "sk-ant");
  cancel_ai_request(state_, "early");
  ProxyRequest request = request_to(server);
  request.cancel = "early";
  RecordingSink sink;
  run(request, sink);
  const auto events = sink.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["message"], "request aborted");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Proxy, ClosedChannelStopsTheExchangeQuietly) {
  FakeProvider server({200, {}, {"one", "two"}, std::chrono::milliseconds(0), true});
  store_key("anthropic_api_key", "sk-ant");
  RecordingSink sink(1);  // takes the status, then the interface is gone
  run(request_to(server), sink);
  EXPECT_TRUE(server.wait_client_gone(kWait));
  ASSERT_EQ(sink.events().size(), 1u);
  EXPECT_EQ(sink.events()[0]["type"], "status");
  EXPECT_EQ(sink.refused(), 1u);
}

TEST_F(Proxy, FailuresBeforeSendingAreOneErrorEvent) {
  FakeProvider server({200, {}, {"never"}});
  store_key("anthropic_api_key", "sk-ant");
  struct Case {
    std::function<void(ProxyRequest&)> change;
    std::string message;
  };
  const Case cases[] = {
      {[](ProxyRequest& r) { r.path = "https://evil.example/v1"; }, "path must be an absolute path, not a URL"},
      {[](ProxyRequest& r) { r.path = "v1/messages"; }, "path must be an absolute path, not a URL"},
      {[](ProxyRequest& r) { r.path = ""; }, "path must be an absolute path, not a URL"},
      {[](ProxyRequest& r) { r.provider = "Anthropic"; }, "unknown provider: Anthropic"},
      {[](ProxyRequest& r) { r.upstream = "ftp://127.0.0.1/"; }, "unsupported endpoint scheme: ftp"},
      {[](ProxyRequest& r) { r.upstream = "127.0.0.1:80"; }, "relative URL without a base"},
      {[](ProxyRequest& r) { r.method = "PO ST"; }, "invalid HTTP method"},
      {[](ProxyRequest& r) { r.method = ""; }, "invalid HTTP method"},
      {[](ProxyRequest& r) { r.headers = {{"X Bad", "v"}}; }, "builder error: invalid header name: X Bad"},
      {[](ProxyRequest& r) { r.headers = {{"x-note", "a\r\nx-api-key: injected"}}; },
       "builder error: invalid header value of x-note"},
      {[](ProxyRequest& r) { r.headers = {{"x-note", std::string("a\0b", 3)}}; },
       "builder error: invalid header value of x-note"},
  };
  for (const auto& c : cases) {
    ProxyRequest request = request_to(server);
    c.change(request);
    RecordingSink sink;
    run(request, sink);
    const auto events = sink.events();
    ASSERT_EQ(events.size(), 1u) << c.message;
    EXPECT_EQ(events[0]["type"], "error");
    EXPECT_EQ(events[0]["message"], c.message);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Proxy, ConnectionFailureIsASendError) {
  int port = 0;
  {
    FakeProvider closed({200, {}, {}});
    port = closed.port();
  }
  store_key("anthropic_api_key", "sk-ant");
  ProxyRequest request;
  request.provider = "anthropic";
  request.path = "/v1/messages";
  request.method = "POST";
  request.upstream = "http://127.0.0.1:" + std::to_string(port);
  RecordingSink sink;
  run(request, sink);
  const auto events = sink.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["message"].get<std::string>().rfind("error sending request: ", 0), 0u) << events[0].dump();
}

TEST_F(Proxy, LoopbackUpstreamNeverGoesThroughAProxy) {
  FakeProvider server({200, {}, {"direct"}});
  store_key("anthropic_api_key", "sk-ant");
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  ::setenv("http_proxy", "http://127.0.0.1:9", 1);  // nothing listens there
  RecordingSink sink;
  run(request_to(server), sink);
  ::unsetenv("http_proxy");
  ::setenv("no_proxy", "*", 1);
  EXPECT_EQ(types_of(sink.events()).back(), "done") << sink.events().back().dump();
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].headers.at("x-api-key"), "sk-ant");
}

// Where the key may go; checked on the prepared request, with no network.
TEST_F(Proxy, KeyTravelsOnlyOverHttpsOrToLoopback) {
  store_key("anthropic_api_key", "sk-ant");
  struct Case {
    std::optional<std::string> upstream;
    std::string url;
    bool keyed;
  };
  const Case cases[] = {
      {std::nullopt, "https://api.anthropic.com/v1/messages", true},
      {"https://proxy.example.com/x", "https://proxy.example.com/v1/messages", true},
      {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/v1/messages", true},
      {"http://127.8.9.10:8080", "http://127.8.9.10:8080/v1/messages", true},
      {"http://localhost:11434", "http://localhost:11434/v1/messages", true},
      {"http://[::1]:9000", "http://[::1]:9000/v1/messages", true},
      {"http://models.example.com:8080", "http://models.example.com:8080/v1/messages", false},
      {"http://192.168.1.20", "http://192.168.1.20/v1/messages", false},
      {"http://[::ffff:10.0.0.1]", "http://[::ffff:10.0.0.1]/v1/messages", false},
  };
  for (const auto& c : cases) {
    ProxyRequest request;
    request.provider = "anthropic";
    request.path = "/v1/messages";
    request.method = "POST";
    request.upstream = c.upstream;
    auto prepared = prepare_request(request, reader());
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    EXPECT_EQ(prepared->url, c.url);
    const bool keyed = std::find(prepared->header_lines.begin(), prepared->header_lines.end(), "x-api-key: sk-ant") !=
                       prepared->header_lines.end();
    EXPECT_EQ(keyed, c.keyed) << c.url;
    EXPECT_EQ(prepared->direct, c.keyed && c.url.rfind("http://", 0) == 0) << c.url;
  }
}

}  // namespace

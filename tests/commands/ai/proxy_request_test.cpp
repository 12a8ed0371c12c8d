// Reading a proxy_ai_request call: the refusals and their order, the decoded headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "commands/ai/fake_provider.h"
#include "commands/ai/proxy_request.h"

namespace {

using commands::ai::read_proxy_request;
using testing_ai::base64;
using Headers = std::map<std::string, std::string>;

base::Result<commands::ai::ProxyRequest, std::string> read(const Headers& headers,
                                                           const std::vector<std::uint8_t>* body) {
  // The framework's header map is case-insensitive.
  return read_proxy_request(
      [&](std::string_view name) -> std::optional<std::string_view> {
        for (const auto& [key, value] : headers) {
          if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                         [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            return std::string_view(value);
          }
        }
        return std::nullopt;
      },
      body);
}

Headers complete() {
  return {{"channel", "__CHANNEL__:42"}, {"provider", "anthropic"}, {"path", "/v1/messages"},
          {"method", "POST"}, {"request-headers", base64("{}")}};
}

TEST(ProxyRequest, RefusalsInOrder) {
  const std::vector<std::uint8_t> body = {'{', '}'};
  struct Case {
    std::function<void(Headers&)> change;
    const std::vector<std::uint8_t>* body;
    std::string message;
  };
  const std::string headers_text = "request-headers must be base64-encoded JSON";
  const Case cases[] = {
      {[](Headers& h) { h.clear(); }, nullptr, "missing channel header"},
      {[](Headers& h) { h.erase("channel"); }, &body, "missing channel header"},
      {[](Headers& h) { h["channel"] = "__CHANNEL__:"; }, &body, "missing channel header"},
      {[](Headers& h) { h["channel"] = "__CHANNEL__:4x"; }, &body, "missing channel header"},
      {[](Headers& h) { h["channel"] = "42"; }, &body, "missing channel header"},
      {[](Headers& h) { h["channel"] = "__CHANNEL__:99999999999"; }, &body, "missing channel header"},
      {[](Headers& h) { h.erase("provider"); h.erase("path"); }, &body, "missing provider header"},
      {[](Headers& h) { h["provider"] = "anthr\xC3\xB6pic"; }, &body, "missing provider header"},
      {[](Headers& h) { h.erase("path"); }, &body, "missing path header"},
      {[](Headers& h) { h.erase("method"); }, &body, "missing method header"},
      {[](Headers& h) { h.erase("request-headers"); }, &body, headers_text},
      {[](Headers& h) { h["request-headers"] = "e30"; }, &body, headers_text},           // unpadded {}
      {[](Headers& h) { h["request-headers"] = "e30=="; }, &body, headers_text},         // over-padded
      {[](Headers& h) { h["request-headers"] = "not base64!"; }, &body, headers_text},
      {[](Headers& h) { h["request-headers"] = base64("[]"); }, &body, headers_text},
      {[](Headers& h) { h["request-headers"] = base64(R"({"a":1})"); }, &body, headers_text},
      {[](Headers& h) { h["request-headers"] = base64(R"({"a":"b"} x)"); }, &body, headers_text},
      {[](Headers& h) { h["request-headers"] = base64("{\"a\":\"\xFF\"}"); }, &body, headers_text},
      {[](Headers&) {}, nullptr, "request body must arrive raw"},
  };
  for (const auto& c : cases) {
    Headers headers = complete();
    c.change(headers);
    auto read_back = read(headers, c.body);
    ASSERT_FALSE(read_back.ok()) << c.message;
    EXPECT_EQ(read_back.error(), c.message);
  }
}

TEST(ProxyRequest, ReadsTheCall) {
  Headers headers = complete();
  headers["Request-Headers"] = base64(R"( {"Accept":"text/event-stream","x-a":"1","x-a":"2"} )");
  headers.erase("request-headers");
  headers["upstream"] = "http://127.0.0.1:8080/v1";
  headers["cancel"] = "id\x01";  // not text: counts as absent
  const std::vector<std::uint8_t> body;
  auto request = read(headers, &body);
  ASSERT_TRUE(request.ok()) << request.error();
  EXPECT_EQ(request->channel_id, 42u);
  EXPECT_EQ(request->provider, "anthropic");
  EXPECT_EQ(request->path, "/v1/messages");
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->headers, (std::map<std::string, std::string>{{"Accept", "text/event-stream"}, {"x-a", "2"}}));
  EXPECT_EQ(request->upstream, "http://127.0.0.1:8080/v1");
  EXPECT_EQ(request->cancel, std::nullopt);
  EXPECT_TRUE(request->body.empty());
}

TEST(ProxyRequest, HeaderText) {
  EXPECT_TRUE(commands::ai::is_header_text("a b\t~"));
  EXPECT_TRUE(commands::ai::is_header_text(""));
  EXPECT_FALSE(commands::ai::is_header_text("a\x7F"));
  EXPECT_FALSE(commands::ai::is_header_text("a\r"));
  EXPECT_FALSE(commands::ai::is_header_text("\xC3\xA9"));
}

}  // namespace

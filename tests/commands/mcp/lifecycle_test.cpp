// Sessions, tokens, the one listener, tools/list and server/discover.
#include <future>
#include <regex>
#include <set>

#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include "mcp_fixture.h"

namespace commands::mcp::testing {
namespace {

// Each test starts one or more sessions on a shared server state and then looks at them from two
// sides: what mcp_start returned or McpState reports, and what a real HTTP request gets back. A
// start yields a URL, a token and a client config. Sessions share the URL, while the token in the
// Authorization header picks the session and so its tools and instructions. Replies are largely
// compared as exact text, so a changed key order fails a test just as a changed value does.
class LifecycleTest : public McpServerTest {};

TEST_F(LifecycleTest, StartReturnsUrlTokenAndClientConfig) {
  auto a = start({"search"}, std::make_shared<RecordingSink>());
  auto b = start({}, std::make_shared<RecordingSink>());
  EXPECT_EQ(a.url, "http://127.0.0.1:" + std::to_string(port()) + "/mcp");
  EXPECT_EQ(a.url, b.url);
  EXPECT_NE(a.token, b.token);
  for (const auto& token : {a.token, b.token}) {
    // The token is 64 lowercase hex digits, laid out as two version 4 UUIDs without dashes:
    // 12+1+3+1+15 = 32 digits, twice. The 27 in the middle is the last 15 digits of the first and
    // the first 12 of the second.
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{27}4[0-9a-f]{3}[89ab][0-9a-f]{15}")))
        << token;
  }
  EXPECT_EQ(a.config, R"({"mcpServers":{"vantrelo":{"type":"http","url":")" + a.url +
                          R"(","timeout":2147483647,"headers":{"Authorization":"Bearer )" + a.token + R"("}}}})");
  EXPECT_EQ(a.to_json().dump(), ordered_json({{"url", a.url}, {"config", a.config}, {"token", a.token}}).dump());
}

TEST_F(LifecycleTest, ConcurrentStartsBindOneListener) {
  std::vector<std::future<std::string>> urls;
  for (int i = 0; i < 8; ++i) {
    // std::launch::async forces a thread per start; the default policy could run them one after
    // another inside get() and never race. A failed start returns its error text, which would show
    // up as a second distinct string.
    urls.push_back(std::async(std::launch::async, [this] {
      auto r = mcp_start(state_, io_, {}, std::nullopt, std::make_shared<RecordingSink>());
      return r.ok() ? r.value().url : r.error();
    }));
  }
  std::set<std::string> distinct;
  // get() waits for its start to finish, so the session count below is read after all eight are
  // done. If all failed with one and the same text, the set would still hold one entry, and the
  // count would catch it.
  for (auto& f : urls) distinct.insert(f.get());
  EXPECT_EQ(distinct.size(), 1u);
  EXPECT_EQ(state_->session_count(), 8u);
}

TEST_F(LifecycleTest, FailedBindRemovesTheSessionAndLaterStartsRetry) {
  // Port 0 lets the system choose a free port, and the acceptor holds it until the test ends.
  // Pinning the server to that port makes its bind fail.
  boost::asio::ip::tcp::acceptor occupied(io_, {boost::asio::ip::address_v4::loopback(), 0});
  McpSettings pinned;
  pinned.listen_port = occupied.local_endpoint().port();
  state_->configure(pinned);
  auto failed = mcp_start(state_, io_, {}, std::nullopt, std::make_shared<RecordingSink>());
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("could not bind local mcp server: ")) << failed.error();
  EXPECT_EQ(state_->session_count(), 0u);
  EXPECT_FALSE(state_->port().has_value());

  // The acceptor still holds the port here, so the pinned setting has to go before the retry.
  state_->configure(McpSettings{});
  auto started = start({"search"}, std::make_shared<RecordingSink>());
  EXPECT_EQ(state_->session_count(), 1u);
  // A 200 shows that the retried listener serves requests, which the session count alone would
  // not.
  EXPECT_EQ(post(started.token, mcp_request(1, "tools/list"), "tools/list").status, 200u);
}

TEST_F(LifecycleTest, ToolsListKeepsDescriptorsWithNameFirst) {
  // The name comes second here on purpose: the reply must move it to the front and keep
  // description, inputSchema and title in their given order.
  ordered_json search = ordered_json::parse(
      R"({"description":"Find patents","name":"search","inputSchema":{"type":"object","properties":{"q":{"type":"string"}}},"title":"Search"})");
  auto started = start({search, "ask"}, std::make_shared<RecordingSink>());
  auto reply = post(started.token, mcp_request("list-1", "tools/list"), "tools/list");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.headers["content-type"], "application/json");
  EXPECT_EQ(reply.body,
            R"({"jsonrpc":"2.0","id":"list-1","result":{"tools":[{"name":"search","description":"Find patents",)"
            R"("inputSchema":{"type":"object","properties":{"q":{"type":"string"}}},"title":"Search"},{"name":"ask"}],)"
            R"("ttlMs":300000,"cacheScope":"private","resultType":"complete","_meta":{"io.modelcontextprotocol/serverInfo":)"
            R"({"name":"vantrelo-local","title":"Vantrelo","version":"1"}}}})");
}

TEST_F(LifecycleTest, ServerDiscoverReportsInstructionsOnlyWhenGiven) {
  auto with = start({"search"}, std::make_shared<RecordingSink>(), "Use search first.");
  auto without = start({"search"}, std::make_shared<RecordingSink>());
  auto a = post(with.token, mcp_request(1, "server/discover"), "server/discover").json();
  // An explicit null id still gets a full answer, with null echoed as the id.
  auto b = post(without.token, mcp_request(nullptr, "server/discover"), "server/discover").json();
  const std::string common =
      R"("supportedVersions":["2026-07-28"],"capabilities":{"tools":{}},"ttlMs":3600000,"cacheScope":"private")";
  const std::string tail =
      R"("resultType":"complete","_meta":{"io.modelcontextprotocol/serverInfo":{"name":"vantrelo-local","title":"Vantrelo","version":"1"}})";
  EXPECT_EQ(a["result"].dump(), "{" + common + R"(,"instructions":"Use search first.",)" + tail + "}");
  EXPECT_EQ(b["result"].dump(), "{" + common + "," + tail + "}");
  EXPECT_TRUE(b["id"].is_null());
}

TEST_F(LifecycleTest, StopClosesOnlyThatSession) {
  auto a = start({"search"}, std::make_shared<RecordingSink>());
  auto b = start({"search"}, std::make_shared<RecordingSink>());
  mcp_stop(*state_, a.token);
  // The URL still answers after the stop because the other session keeps using it; the closed
  // token now gets 401.
  EXPECT_EQ(post(a.token, mcp_request(1, "tools/list"), "tools/list").status, 401u);
  EXPECT_EQ(post(b.token, mcp_request(1, "tools/list"), "tools/list").status, 200u);
  mcp_stop(*state_, a.token);  // again: nothing happens
  mcp_stop(*state_, "unknown");
  EXPECT_EQ(state_->session_count(), 1u);
}

TEST_F(LifecycleTest, OtherPathsAndMethodsGetTheServersOwnAnswers) {
  auto started = start({}, std::make_shared<RecordingSink>());
  // Token and headers are valid in both requests, so the path alone causes the 404 and the method
  // alone the 405.
  EXPECT_EQ(http_request(port(), "POST", "/other", mcp_headers(started.token, "tools/list"), "{}").status, 404u);
  EXPECT_EQ(http_request(port(), "PUT", "/mcp", mcp_headers(started.token, "tools/list"), "{}").status, 405u);
}

}  // namespace
}  // namespace commands::mcp::testing

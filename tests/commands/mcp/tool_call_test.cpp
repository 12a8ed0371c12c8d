// Tool calls: forwarding to the interface, completion by mcp_resolve, and the ways
// a waiting call ends without one (timeout, closed connection, mcp_stop).
#include <future>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "commands/mcp/reply_channel.h"
#include "commands/mcp/tool_call.h"
#include "mcp_fixture.h"

namespace commands::mcp::testing {
namespace {

using std::optional;

// Builds the expected result in the key order the server uses, since some tests compare dumps. For
// "ok" and false it gives {"content":[{"type":"text","text":"ok"}],"isError":false}.
ordered_json text_result(const std::string& text, bool is_error) {
  return {{"content", {{{"type", "text"}, {"text", text}}}}, {"isError", is_error}};
}

// The result object without the members every success appends.
ordered_json tool_result(const HttpReply& reply) {
  // Checks resultType before dropping it, so each caller tests it too. EXPECT is needed here, as
  // the ASSERT macros work only in functions that return void.
  auto result = reply.json()["result"];
  EXPECT_EQ(result["resultType"], "complete");
  result.erase("resultType");
  result.erase("_meta");
  return result;
}

class ToolCallTest : public McpServerTest {
 protected:
  // Posts on a second thread, so the test can wait for the event and resolve or cancel the call
  // while the request is still open. Every call goes out under JSON-RPC id 42, even when several
  // run at once or in different sessions.
  std::future<HttpReply> call_async(const std::string& token, const std::string& name, ordered_json params) {
    params["name"] = name;
    auto body = mcp_request(42, "tools/call", std::move(params));
    // Token, body and name are captured by value because the thread may outlive the arguments. The
    // fixture is captured by pointer; the future's destructor waits for the thread, so a local
    // future can't leave it running past the test.
    return std::async(std::launch::async, [this, token, body, name] { return post(token, body, "tools/call", name); });
  }
};

// Matching is by exact case: "Wait" falls through to the default 300, as does an empty name. "ask"
// yields no number at all, unlike a zero.
TEST(ToolCallTimeout, ChosenByExactToolName) {
  EXPECT_EQ(tool_call_timeout("wait"), 1620);
  EXPECT_EQ(tool_call_timeout("ask"), std::nullopt);
  EXPECT_EQ(tool_call_timeout("Wait"), 300);
  EXPECT_EQ(tool_call_timeout("search"), 300);
  EXPECT_EQ(tool_call_timeout(""), 300);
}

TEST_F(ToolCallTest, ResolveBuildsTheToolResult) {
  // The four optionals are passed to mcp_resolve in this order; expected is what tool_result
  // leaves of the reply.
  struct Case {
    std::string label;
    optional<ordered_json> value, content, structured;
    optional<std::string> error;
    ordered_json expected;
  };
  ordered_json content = ordered_json::parse(R"([{"type":"text","text":"two hits"}])");
  // The rows fix the precedence: an error beats everything, then content is passed through, with
  // structured added only beside it. Otherwise value becomes one text item, a string as it is and
  // other JSON as its dump; with no value at all the text is "null".
  const std::vector<Case> cases = {
      {"string value", ordered_json("plain \"text\""), {}, {}, {}, text_result("plain \"text\"", false)},
      {"object value", ordered_json::parse(R"({"b":[true],"a":1})"), {}, {}, {}, text_result(R"({"b":[true],"a":1})", false)},
      {"nothing", {}, {}, {}, {}, text_result("null", false)},
      {"error wins over content", {}, content, {}, "no such patent", text_result("no such patent", true)},
      {"content and structured", {}, content, ordered_json{{"hits", 2}},
       {}, {{"content", content}, {"isError", false}, {"structuredContent", {{"hits", 2}}}}},
      {"content alone", {}, content, {}, {}, {{"content", content}, {"isError", false}}},
      {"structured without content takes the value path", ordered_json(5), {}, ordered_json{{"x", 1}}, {},
       text_result("5", false)},
  };
  auto sink = std::make_shared<RecordingSink>();
  auto started = start({"search"}, sink);
  // One sink serves all cases, so its event list grows by one per case and the newest event
  // belongs to the current call.
  std::size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto reply = call_async(started.token, "search", {{"arguments", {{"q", "x"}}}});
    // Waiting for the event gives the id that mcp_resolve needs. An extra event from an earlier
    // case, such as a cancel, would make the size differ from seen.
    auto events = sink->wait_for(++seen);
    ASSERT_EQ(events.size(), seen);
    const auto& event = events.back();
    EXPECT_EQ(event["kind"], "call");
    EXPECT_EQ(event["name"], "search");
    EXPECT_EQ(event["arguments"], ordered_json({{"q", "x"}}));
    EXPECT_EQ(event.begin().key(), "kind");
    mcp_resolve(*state_, event["id"], c.value, c.content, c.structured, c.error);
    auto answered = reply.get();
    EXPECT_EQ(answered.status, 200u);
    EXPECT_EQ(answered.json()["id"], 42);
    // Comparing dumps makes key order count: content, isError, then structuredContent.
    EXPECT_EQ(tool_result(answered).dump(), c.expected.dump());
    // A second resolve for the same id finds nothing.
    mcp_resolve(*state_, event["id"], ordered_json("late"), {}, {}, {});
  }
  EXPECT_EQ(state_->pending_count(), 0u);
  EXPECT_EQ(sink->events().size(), cases.size()) << "answered calls get no cancel event";
}

TEST_F(ToolCallTest, CallEventCarriesIdAndArgumentsAsSent) {
  auto sink = std::make_shared<RecordingSink>();
  // Echoes the arguments back as the value, so the reply text shows what the interface received.
  sink->set_handler([this](const ordered_json& event) {
    mcp_resolve(*state_, event["id"], event["arguments"], {}, {}, {});
  });
  auto started = start({"search"}, sink);
  // A request without arguments reaches the interface as an empty object, while the explicit null
  // in the next call stays null.
  EXPECT_EQ(tool_result(call_async(started.token, "search", ordered_json::object()).get()), text_result("{}", false));
  EXPECT_EQ(tool_result(call_async(started.token, "search", {{"arguments", nullptr}}).get()), text_result("null", false));
  auto events = sink->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["arguments"], ordered_json::object());
  EXPECT_TRUE(events[1]["arguments"].is_null());
  std::string id = events[0]["id"];
  // A UUID in text form has 36 characters; index 14, after 8 digits, a dash, 4 digits and a dash,
  // holds the version digit.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4');
  // Both requests used id 42, so the event id has to be the server's own and not the client's.
  EXPECT_NE(events[0]["id"], events[1]["id"]);
}

TEST_F(ToolCallTest, Base64NameHeaderPassesTheNameCheck) {
  auto sink = std::make_shared<RecordingSink>();
  sink->set_handler([this](const ordered_json& event) { mcp_resolve(*state_, event["id"], "ok", {}, {}, {}); });
  auto started = start({"search"}, sink);
  // The body names the tool in plain text and the header in its =?base64?...?= form; the call runs
  // only if the two are taken as equal.
  auto reply = post(started.token, mcp_request(1, "tools/call", {{"name", "search"}}), "tools/call", "=?base64?c2VhcmNo?=");
  EXPECT_EQ(tool_result(reply), text_result("ok", false));
}

TEST_F(ToolCallTest, ToolsTheSessionDoesNotOfferAreNotAvailable) {
  auto mine = std::make_shared<RecordingSink>();
  auto other = std::make_shared<RecordingSink>();
  auto started = start({"search"}, mine);
  // The tool exists on the server, but under another session's token. The refusal comes back as a
  // tool result with isError set, and neither session's interface hears of it.
  start({"export"}, other);
  EXPECT_EQ(tool_result(call_async(started.token, "export", {}).get()), text_result("export is not available here.", true));
  EXPECT_TRUE(mine->events().empty());
  EXPECT_TRUE(other->events().empty());
}

TEST_F(ToolCallTest, RefusedEventAnswersCouldNotRunWithoutCancel) {
  auto refusing = std::make_shared<RecordingSink>(/*accept=*/false);
  auto started = start({"search"}, refusing);
  EXPECT_EQ(tool_result(call_async(started.token, "search", {}).get()),
            text_result("Vantrelo could not run that tool.", true));
  // The refused call must not stay in the table, since no resolve will ever come for it.
  EXPECT_EQ(state_->pending_count(), 0u);
}

TEST_F(ToolCallTest, TimeoutSendsOneCancelAndAnswersTimedOut) {
  McpSettings quick;
  quick.timeout_unit = std::chrono::milliseconds(1);  // 300 "seconds" = 300 ms
  // Shortens the time limit for the whole server state; "search" has the default limit of 300
  // units.
  state_->configure(quick);
  auto sink = std::make_shared<RecordingSink>();
  auto started = start({"search"}, sink);
  auto reply = call_async(started.token, "search", {});
  EXPECT_EQ(tool_result(reply.get()), text_result("That tool call timed out.", true));
  // The reply is already in, but the cancel event may be recorded after it, so the test waits for
  // the second event.
  auto events = sink->wait_for(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].dump(), ordered_json({{"kind", "cancel"}, {"id", events[0]["id"]}, {"reason", "timeout"}}).dump());
  // The timeout has already taken the call out of the table, so this resolve finds nothing and
  // sends nothing.
  mcp_resolve(*state_, events[0]["id"], "too late", {}, {}, {});
  EXPECT_EQ(state_->pending_count(), 0u);
  EXPECT_EQ(sink->events().size(), 2u) << "no later closed event for a timed-out call";
}

TEST_F(ToolCallTest, ClosedConnectionWithdrawsTheCall) {
  auto sink = std::make_shared<RecordingSink>();
  auto started = start({"search"}, sink);
  std::string body = mcp_request(1, "tools/call", {{"name", "search"}}).dump();
  // Written by hand on a raw socket, because post waits for its reply and could not hang up in the
  // middle of a call.
  std::string request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + started.token +
                        "\r\nMCP-Protocol-Version: 2026-07-28\r\nMcp-Method: tools/call\r\nMcp-Name: search\r\n"
                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::address_v4::loopback(), port()});
    boost::asio::write(socket, boost::asio::buffer(request));
    // The call must have reached the interface before the socket closes, or there might be no
    // waiting call to withdraw.
    ASSERT_EQ(sink->wait_for(1).size(), 1u);
  }  // the client goes away while its call waits
  auto events = sink->wait_for(2);
  ASSERT_EQ(events.size(), 2u);
  // The dump also fixes the key order: kind, id, reason.
  EXPECT_EQ(events[1].dump(), ordered_json({{"kind", "cancel"}, {"id", events[0]["id"]}, {"reason", "closed"}}).dump());
  mcp_resolve(*state_, events[0]["id"], "too late", {}, {}, {});
  EXPECT_EQ(state_->pending_count(), 0u);
}

// The SDK sends notifications/cancelled when a call times out on its side or is
// aborted: the call that request made is withdrawn ("closed" to the interface) and its
// request answered as cancelled. Another session's call under the same request id is
// not touched; a cancellation that finds nothing is taken all the same.
TEST_F(ToolCallTest, ClientCancellationWithdrawsItsCall) {
  auto mine = std::make_shared<RecordingSink>();
  auto theirs = std::make_shared<RecordingSink>();
  auto a = start({"ask"}, mine);
  auto b = start({"ask"}, theirs);
  // Both calls carry request id 42, so only the session's token can tell them apart.
  auto cancelled = call_async(a.token, "ask", {});
  auto other = call_async(b.token, "ask", {});
  ASSERT_EQ(mine->wait_for(1).size(), 1u);
  ASSERT_EQ(theirs->wait_for(1).size(), 1u);
  ordered_json notice = {{"jsonrpc", "2.0"},
                         {"method", "notifications/cancelled"},
                         {"params", {{"requestId", 42}, {"reason", "Request timed out"}}}};
  // The first round withdraws the call; the second finds nothing and must get the same empty 202.
  for (int round = 0; round < 2; ++round) {
    auto taken = post(a.token, notice, "notifications/cancelled");
    EXPECT_EQ(taken.status, 202u) << round;
    EXPECT_TRUE(taken.body.empty()) << round;
    EXPECT_EQ(taken.headers.count("content-type"), 0u) << round;
  }
  EXPECT_EQ(tool_result(cancelled.get()), text_result("That tool call was cancelled.", true));
  auto events = mine->events();
  // The call and one cancel: the second notice added no event.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].dump(), ordered_json({{"kind", "cancel"}, {"id", events[0]["id"]}, {"reason", "closed"}}).dump());
  EXPECT_EQ(state_->pending_count(), 1u) << "the other session's call waits on";
  // Resolving the other call shows it was still waiting and could be answered as usual.
  mcp_resolve(*state_, theirs->events()[0]["id"], "yes", {}, {}, {});
  EXPECT_EQ(tool_result(other.get()), text_result("yes", false));
  EXPECT_EQ(theirs->events().size(), 1u);
  // Other notifications are still refused.
  auto refused = post(a.token, {{"jsonrpc", "2.0"}, {"method", "notifications/progress"}}, "notifications/progress");
  EXPECT_EQ(refused.status, 400u);
}

TEST(PendingCalls, ACallWhoseSessionWasStoppedIsNotInserted) {
  // A tool call finds its session, then mcp_stop removes it and sweeps the pending calls
  // before the call is inserted: the insertion must fail, or the call would wait for a
  // sweep that has already happened.
  boost::asio::io_context io;
  McpState state;
  state.insert_session("live", McpSession{});
  // Each call gets a fresh channel on io, which is never run: only the table is under test, and no
  // reply is delivered.
  auto call = [&](std::string token) { return PendingCall{std::move(token), ReplySender(std::make_shared<ReplyChannel>(io.get_executor())), "1"}; };
  EXPECT_TRUE(state.insert_pending("a", call("live")));
  ASSERT_TRUE(state.remove_session("live"));
  // The sweep hands over the one call inserted while the session was live and leaves the table
  // empty.
  EXPECT_EQ(state.take_pending_of_session("live").size(), 1u);
  EXPECT_FALSE(state.insert_pending("b", call("live")));
  // A token that was never inserted is refused like a stopped one.
  EXPECT_FALSE(state.insert_pending("c", call("never")));
  EXPECT_EQ(state.pending_count(), 0u);
}

TEST_F(ToolCallTest, StopAnswersWaitingCallsAsCancelled) {
  auto sink = std::make_shared<RecordingSink>();
  auto started = start({"ask"}, sink);
  auto first = call_async(started.token, "ask", {});
  auto second = call_async(started.token, "ask", {});
  // Both calls must be waiting before the stop. "ask" has no time limit, so no timeout can end
  // them first.
  ASSERT_EQ(sink->wait_for(2).size(), 2u);
  mcp_stop(*state_, started.token);
  // Pointers, because a future can't be copied into the list.
  for (auto* reply : {&first, &second}) {
    auto answered = reply->get();
    EXPECT_EQ(answered.status, 200u);
    EXPECT_EQ(tool_result(answered), text_result("That tool call was cancelled.", true));
  }
  EXPECT_EQ(sink->events().size(), 2u) << "stop sends no cancel events";
  EXPECT_EQ(state_->pending_count(), 0u);
}

}  // namespace
}  // namespace commands::mcp::testing

// Every refusal of the tool server over real HTTP: status, JSON-RPC code, message,
// data and content type, in one table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/mcp/local_server.h"
#include "commands/mcp/handle_post.h"
#include "mcp_fixture.h"

namespace commands::mcp::testing {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Sends faulty requests to a running server and checks the exact answer, mostly from one table. A
// row holds a complete request and the reply it must get; its headers are a function because the
// token exists only once the session has started. The rows build on mcp_headers and mcp_request,
// which give a correct request, and then spoil one part of it. Separate tests cover what the table
// does not: odd bytes in the Authorization header, foreign Origin and Host values, and a body that
// is too long.
struct RefusalCase {
  std::string label;
  std::string http_method;
  std::string target;
  std::function<Headers(const std::string& token)> headers;
  std::string body;
  unsigned status;
  // The whole expected response body as JSON; null for an empty body.
  ordered_json expected;
};

// Without data the key is left out altogether rather than set to null. Key order matters, because
// the result is dumped and compared as text: code, message, then data.
ordered_json error_body(const ordered_json& id, int code, const std::string& message,
                        std::optional<ordered_json> data = std::nullopt) {
  ordered_json error = {{"code", code}, {"message", message}};
  if (data) error["data"] = *data;
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", error}};
}

// Compares names with exact case, unlike HTTP itself, so a row must spell the header as
// mcp_headers does or nothing is removed.
Headers without(Headers headers, const std::string& name) {
  std::erase_if(headers, [&](const auto& h) { return h.first == name; });
  return headers;
}

// Drops the old field first, so the request carries the name once, with the new value at the end
// of the list.
Headers with(Headers headers, const std::string& name, const std::string& value) {
  headers = without(std::move(headers), name);
  headers.emplace_back(name, value);
  return headers;
}

// A depth of 2 gives [[]], which is valid JSON; only the depth can make the parser refuse it.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string request_text(const ordered_json& id, const std::string& method, ordered_json params = ordered_json::object()) {
  return mcp_request(id, method, std::move(params)).dump();
}

std::vector<RefusalCase> refusal_cases() {
  auto ok = [](const std::string& method, std::optional<std::string> name = std::nullopt) {
    // Captures by copy, because the returned function is stored in the table and runs long after
    // method and name have gone.
    return [=](const std::string& token) { return mcp_headers(token, method, name); };
  };
  // Sends the token and no MCP headers. Rows that use it with initialize, ping or a notification
  // show that these are answered by method before any missing header is reported.
  auto bare = [](const std::string& token) { return Headers{{"Authorization", "Bearer " + token}}; };
  // The inner braces around a single string make a one-element array, so supported is
  // ["2026-07-28"].
  ordered_json unsupported = {{"supported", {"2026-07-28"}}, {"requested", "2025-11-25"}};
  // The capabilities field is present but holds a string; the expected message is the one for a
  // missing field.
  ordered_json meta_without_caps = {
      {"jsonrpc", "2.0"}, {"id", 7}, {"method", "tools/list"},
      {"params", {{"_meta", {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"},
                             {"io.modelcontextprotocol/clientCapabilities", "all"}}}}}};
  ordered_json numeric_version = mcp_request(8, "tools/list");
  // A version of the wrong type counts as unsupported, not as missing, and the reply returns it as
  // the number 20260728 without quotes.
  numeric_version["params"]["_meta"]["io.modelcontextprotocol/protocolVersion"] = 20260728;

  // Some rows also fix the order of the checks. The wrong token comes with a body that is not JSON
  // and still gets 401, so the token is looked at before the body. The 127-deep array fails for
  // its missing _meta, which shows that it got through the parser. Malformed JSON is answered with
  // a null id even where the text holds an id of 1. A method starting with notifications/ is
  // refused as a notification even when it has an id, and that id is echoed. An encoded Mcp-Name
  // is quoted in its encoded form, not decoded.
  return {
      {"no authorization", "POST", "/mcp", [](const std::string&) { return Headers{}; }, "{}", 401, nullptr},
      {"wrong token", "POST", "/mcp", [](const std::string&) { return Headers{{"Authorization", "Bearer " + std::string(64, 'a')}}; }, "not json", 401, nullptr},
      {"lowercase scheme", "POST", "/mcp", [](const std::string& t) { return Headers{{"Authorization", "bearer " + t}}; }, "{}", 401, nullptr},
      {"two spaces", "POST", "/mcp", [](const std::string& t) { return Headers{{"Authorization", "Bearer  " + t}}; }, "{}", 401, nullptr},
      {"GET", "GET", "/mcp", bare, "", 405, nullptr},
      {"DELETE", "DELETE", "/mcp", bare, "", 405, nullptr},
      {"initialize", "POST", "/mcp", bare, R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})", 404,
       error_body(1, -32601, "Unknown method: initialize. This server supports MCP 2026-07-28 only.")},
      {"ping", "POST", "/mcp", bare, R"({"jsonrpc":"2.0","id":"p","method":"ping"})", 404,
       error_body("p", -32601, "Unknown method: ping. This server supports MCP 2026-07-28 only.")},
      {"notification", "POST", "/mcp", bare, R"({"jsonrpc":"2.0","method":"notifications/initialized"})", 400,
       error_body(nullptr, -32602, "Notifications are not supported: notifications/initialized")},
      {"bare notifications prefix", "POST", "/mcp", bare, R"({"id":{"a":[1]},"method":"notifications/"})", 400,
       error_body({{"a", {1}}}, -32602, "Notifications are not supported: notifications/")},
      {"trailing content", "POST", "/mcp", ok("tools/list"), request_text(1, "tools/list") + " x", 400,
       error_body(nullptr, -32700, "malformed json")},
      {"nested 128 deep", "POST", "/mcp", ok("tools/list"), nested_arrays(128), 400,
       error_body(nullptr, -32700, "malformed json")},
      {"nested 127 deep parses", "POST", "/mcp", ok(""), nested_arrays(127), 400,
       error_body(nullptr, -32602, "Missing required _meta field io.modelcontextprotocol/protocolVersion")},
      {"no _meta", "POST", "/mcp", ok("tools/list"), R"({"id":3,"method":"tools/list","params":{}})", 400,
       error_body(3, -32602, "Missing required _meta field io.modelcontextprotocol/protocolVersion")},
      {"older revision", "POST", "/mcp", ok("tools/list"),
       [] { auto r = mcp_request(4, "tools/list"); r["params"]["_meta"]["io.modelcontextprotocol/protocolVersion"] = "2025-11-25"; return r.dump(); }(),
       400, error_body(4, -32022, "Unsupported protocol version", unsupported)},
      {"numeric revision", "POST", "/mcp", ok("tools/list"), numeric_version.dump(), 400,
       error_body(8, -32022, "Unsupported protocol version", ordered_json{{"supported", {"2026-07-28"}}, {"requested", 20260728}})},
      {"capabilities not an object", "POST", "/mcp", ok("tools/list"), meta_without_caps.dump(), 400,
       error_body(7, -32602, "Missing required _meta field io.modelcontextprotocol/clientCapabilities")},
      {"no version header", "POST", "/mcp", [](const std::string& t) { return without(mcp_headers(t, "tools/list"), "MCP-Protocol-Version"); },
       request_text(5, "tools/list"), 400, error_body(5, -32020, "Header mismatch: missing required MCP-Protocol-Version header")},
      {"other version header", "POST", "/mcp", [](const std::string& t) { return with(mcp_headers(t, "tools/list"), "MCP-Protocol-Version", "2025-06-18"); },
       request_text(5, "tools/list"), 400,
       error_body(5, -32020, "Header mismatch: MCP-Protocol-Version header value '2025-06-18' does not match body value '2026-07-28'")},
      {"no method header", "POST", "/mcp", [](const std::string& t) { return without(mcp_headers(t, "tools/list"), "Mcp-Method"); },
       request_text(6, "tools/list"), 400, error_body(6, -32020, "Header mismatch: missing required Mcp-Method header")},
      {"method header differs", "POST", "/mcp", ok("tools/call"), request_text(6, "tools/list"), 400,
       error_body(6, -32020, "Header mismatch: Mcp-Method header value 'tools/call' does not match body value 'tools/list'")},
      {"no name header", "POST", "/mcp", ok("tools/call"), request_text(9, "tools/call", {{"name", "search"}}), 400,
       error_body(9, -32020, "Header mismatch: missing required Mcp-Name header")},
      {"name header quoted as sent", "POST", "/mcp", ok("tools/call", "=?base64?b3RoZXI=?="),
       request_text(9, "tools/call", {{"name", "search"}}), 400,
       error_body(9, -32020, "Header mismatch: Mcp-Name header value '=?base64?b3RoZXI=?=' does not match body value 'search'")},
      {"call without name", "POST", "/mcp", ok("tools/call", "null"), request_text(10, "tools/call"), 400,
       error_body(10, -32602, "tools/call requires a name")},
      {"resources/read", "POST", "/mcp", ok("resources/read", "file:///a"),
       request_text(11, "resources/read", {{"uri", "file:///a"}}), 404, error_body(11, -32601, "unknown method: resources/read")},
      {"unknown method", "POST", "/mcp", ok("tools/frobnicate"), request_text(12, "tools/frobnicate"), 404,
       error_body(12, -32601, "unknown method: tools/frobnicate")},
  };
}

class RefusalTest : public McpServerTest {};

TEST_F(RefusalTest, EveryRefusalHasItsStatusCodeAndMessage) {
  auto sink = std::make_shared<RecordingSink>();
  // One session serves the whole table, so a refusal must leave it open: if an early row closed
  // it, later rows would get 401 in place of their own status.
  auto started = start({"search"}, sink);
  for (const auto& c : refusal_cases()) {
    SCOPED_TRACE(c.label);
    auto reply = http_request(port(), c.http_method, c.target, c.headers(started.token), c.body);
    EXPECT_EQ(reply.status, c.status);
    // A null expectation stands for the 401 and 405 rows, which must have neither a body nor a
    // content type.
    if (c.expected.is_null()) {
      EXPECT_EQ(reply.body, "");
      EXPECT_EQ(reply.headers.count("content-type"), 0u);
    } else {
      EXPECT_EQ(reply.headers["content-type"], "application/json");
      // Compared as text, so key order and the type of the echoed id count too: 1 and "1" differ.
      EXPECT_EQ(reply.body, c.expected.dump());
    }
    // A 405 also has to name the method that is allowed.
    if (c.status == 405) {
      EXPECT_EQ(reply.headers["allow"], "POST");
    }
  }
  EXPECT_TRUE(sink->events().empty()) << "no refusal may reach the interface";
}

TEST_F(RefusalTest, AuthorizationWithAByteOutsideVisibleAsciiIsRefused) {
  auto started = start({"search"}, std::make_shared<RecordingSink>());
  auto headers = mcp_headers(started.token, "tools/list");
  // The first value has the right token with two non-ASCII bytes after it; the second has a tab
  // where the single space belongs. Both are written over headers[0], the Authorization field.
  for (std::string bad : {"Bearer " + started.token + "\xc3\xa9", "Bearer\t" + started.token}) {
    headers[0].second = bad;
    EXPECT_EQ(http_request(port(), "POST", "/mcp", headers, request_text(1, "tools/list")).status, 401u);
  }
  // Control bytes never reach the check: the HTTP reader refuses the request.
  headers[0].second = "Bearer " + started.token + "\x01";
  // The status is 400 here, not 401, which tells the two stages apart.
  EXPECT_EQ(http_request(port(), "POST", "/mcp", headers, request_text(1, "tools/list")).status, 400u);
}

TEST(BearerCheck, TheTokenIsTakenUnchanged) {
  McpState state;
  // The check needs only a known token, so a default session is enough and no server has to run.
  state.insert_session(std::string(64, 'a'), McpSession{});
  auto check = [&](std::string value) { return bearer_session_token(state, HeaderList{{"Authorization", value}}); };
  EXPECT_EQ(check("Bearer " + std::string(64, 'a')), std::string(64, 'a'));
  // The HTTP reader trims a trailing space, so only the bare check sees one.
  EXPECT_EQ(check("Bearer " + std::string(64, 'a') + " "), std::nullopt);
  // One character short of the stored token: a prefix of a known token does not match.
  EXPECT_EQ(check("Bearer " + std::string(63, 'a')), std::nullopt);
  EXPECT_EQ(check("Bearer "), std::nullopt);
  // The first field is spelled in lower case and carries an unknown token, the second a valid one.
  // The result is nullopt only if names are matched without regard to case and the search stops at
  // the first match.
  EXPECT_EQ(bearer_session_token(state, HeaderList{{"authorization", "Bearer x"}, {"Authorization", "Bearer " + std::string(64, 'a')}}),
            std::nullopt) << "only the first Authorization header counts";
}

TEST_F(RefusalTest, ForeignOriginAndHostAreRefusedBeforeAnythingElse) {
  auto started = start({"search"}, std::make_shared<RecordingSink>());
  struct Case {
    std::string header;
    std::string value;
    unsigned status;
  };
  const std::vector<Case> cases = {
      {"Origin", "http://evil.example", 403},
      {"Origin", "null", 403},
      {"Origin", "http://127.0.0.1.evil.example:80", 403},
      {"Origin", "http://localhost:3000", 200},
      {"Origin", "http://127.0.0.1", 200},
      {"Host", "evil.example:8080", 403},
      {"Host", "127.0.0.1.nip.io", 403},
      {"Host", "localhost:1", 200},
      {"Host", "[::1]", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header + ": " + c.value);
    auto headers = mcp_headers(started.token, "tools/list");
    // A Host added here takes the place of the default one, since http_request fills that in only
    // when the list has none.
    headers.emplace_back(c.header, c.value);
    // The rest of the request is correct, so rows with an accepted value reach tools/list and
    // return 200.
    auto reply = http_request(port(), "POST", "/mcp", headers, request_text(1, "tools/list"));
    EXPECT_EQ(reply.status, c.status);
    if (c.status == 403) {
      EXPECT_EQ(reply.body, "");
    }
  }
}

TEST_F(RefusalTest, OversizedBodyIsRefusedWith413) {
  auto started = start({"search"}, std::make_shared<RecordingSink>());
  // The length alone decides: the server answers before any of the body is sent.
  std::string head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + started.token +
                     "\r\nContent-Length: " + std::to_string(kMaxBodyBytes + 1) + "\r\n\r\n";
  EXPECT_TRUE(raw_exchange(port(), head).starts_with("HTTP/1.1 413 "));
}

}  // namespace
}  // namespace commands::mcp::testing

// Pieces of the request handling that need no server: header decoding, body
// parsing, descriptor reading and the loopback checks.
#include <gtest/gtest.h>

#include "commands/mcp/loopback_guard.h"
#include "commands/mcp/protocol_check.h"
#include "commands/mcp/request_body.h"
#include "commands/mcp/tool_descriptor.h"

namespace commands::mcp {
namespace {

using nlohmann::ordered_json;

// These tests call the parsing and checking functions directly with small inputs and compare
// results or exact error texts. They pin down where each function draws its line, mostly by pairs
// of inputs that lie just inside and just outside it. No state is shared, so the tests can run in
// any order.
TEST(DecodeHeaderValue, UnwrapsOnlyStrictBase64OfUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"search", "search"},
      {"=?base64?c2VhcmNo?=", "search"},
      {"=?base64?w6k=?=", "\xc3\xa9"},
      {"=?base64?c2VhcmNo", "=?base64?c2VhcmNo"},        // no closing ?=
      {"=?base64?c2VhcmN?=", "=?base64?c2VhcmN?="},      // missing padding
      {"=?base64?c2VhcmN=?=", "=?base64?c2VhcmN=?="},    // non-zero trailing bits
      {"=?base64?c2Vh cmNo?=", "=?base64?c2Vh cmNo?="},  // not base64
      {"=?base64?/w==?=", "=?base64?/w==?="},            // decodes to invalid UTF-8
      {"=?base64?" "?=", ""},
      {"=?base64?=", "=?base64?="},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(decode_header_value(in), out) << in;
}

TEST(HeaderText, FirstValueWhenVisibleAscii) {
  // Lookup ignores case and takes the first of two matching fields. A tab is allowed inside a
  // value, but a non-ASCII byte gives nullopt, the same result as a missing header.
  HeaderList headers{{"Mcp-Name", "a\tb"}, {"mcp-name", "second"}, {"Mcp-Method", "caf\xc3\xa9"}};
  EXPECT_EQ(header_text(headers, "mcp-name"), "a\tb");
  EXPECT_EQ(header_text(headers, "mcp-method"), std::nullopt);
  EXPECT_EQ(header_text(headers, "mcp-protocol-version"), std::nullopt);
}

TEST(ParseRequestBody, AcceptsOneValueWithinTheDepthLimit) {
  // Brackets inside a string don't count towards the depth, and white space around the value is
  // accepted.
  EXPECT_TRUE(parse_request_body(" {\"a\":\"[[[[\"} \n").has_value());
  EXPECT_TRUE(parse_request_body(std::string(127, '[') + std::string(127, ']')));
  // The limit lies between 127 and 128 open arrays; both inputs are otherwise well-formed.
  EXPECT_FALSE(parse_request_body(std::string(128, '[') + std::string(128, ']')));
  EXPECT_FALSE(parse_request_body("{} {}"));
  // A leading UTF-8 byte order mark is refused, and so is a raw byte that is not valid UTF-8
  // inside a string.
  EXPECT_FALSE(parse_request_body("\xEF\xBB\xBF{}"));
  EXPECT_FALSE(parse_request_body("\"\xff\""));
  EXPECT_FALSE(parse_request_body(""));
  // Duplicate keys keep the first place and the later value.
  EXPECT_EQ(parse_request_body(R"({"a":1,"b":2,"a":3})")->dump(), R"({"a":3,"b":2})");
}

TEST(ToolDescriptorReading, KeepsRestInOrderAndNamesFailures) {
  auto read = read_tool_descriptor(ordered_json::parse(R"({"title":"T","name":"search","inputSchema":{"type":"object"}})"));
  ASSERT_TRUE(read.ok());
  // Writing the descriptor back moves name to the front; title and inputSchema keep their relative
  // order.
  EXPECT_EQ(tool_descriptor_to_value(read.value()).dump(), R"({"name":"search","title":"T","inputSchema":{"type":"object"}})");

  EXPECT_EQ(read_tool_descriptor(ordered_json::parse(R"({"name":5})")).error(), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(read_tool_descriptor(ordered_json::parse(R"({"title":"x"})")).error(), "missing field `name`");
  // An array is refused for its type, even though its element would make a fine name.
  EXPECT_EQ(read_tool_descriptor(ordered_json::parse(R"(["search"])")).error(),
            "invalid type: sequence, expected struct ToolDescriptor");
  EXPECT_EQ(read_tool_descriptors(ordered_json::parse(R"({"name":"x"})")).error(), "invalid type: map, expected a sequence");
  EXPECT_TRUE(read_tool_descriptors(ordered_json::array()).value().empty());
}

TEST(LoopbackGuard, HostsAndOrigins) {
  for (auto host : {"127.0.0.1", "127.0.0.1:8080", "LOCALHOST:1", "[::1]:65535", "localhost", "127.0.0.2"}) {
    EXPECT_TRUE(is_loopback_host(host)) << host;
  }
  // The whole text has to match: a loopback prefix followed by more characters fails, as do an
  // empty port after the colon and one of six digits.
  for (auto host : {"", "127.0.0.1.evil.example", "127.0.0.1evil.example:80", "[::1]x", "localhost.:80", "127.0.0.1:", "127.0.0.1:123456", "evil"}) {
    EXPECT_FALSE(is_loopback_host(host)) << host;
  }
  for (auto origin : {"http://127.0.0.1:5173", "https://localhost", "http://[::1]"}) {
    EXPECT_TRUE(is_loopback_origin(origin)) << origin;
  }
  // An origin needs an http or https scheme and a loopback host with nothing after it, so even a
  // lone trailing slash fails.
  for (auto origin : {"null", "http://evil.example", "file://", "http://localhost/", "ws://127.0.0.1", "http://"}) {
    EXPECT_FALSE(is_loopback_origin(origin)) << origin;
  }
}

}  // namespace
}  // namespace commands::mcp

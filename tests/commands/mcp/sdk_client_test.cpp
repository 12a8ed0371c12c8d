// A real MCP client (the npm SDK's, under Node) lists the tools and calls one
// through the url and configuration that mcp_start returns; the interface answers
// the call through mcp_resolve.
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "mcp_fixture.h"

namespace commands::mcp::testing {
namespace {

namespace fs = std::filesystem;

// Runs a shell command and returns its standard output.
std::string run_command(const std::string& command) {
  // Stays empty when the pipe can't be opened, so the caller then sees a failed parse and not a
  // crash.
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  ::pclose(pipe);
  return out;
}

// An alias in effect: it adds nothing to the shared fixture but gives these tests their own suite
// name.
class SdkClientTest : public McpServerTest {};

TEST_F(SdkClientTest, ListsToolsAndCallsOneAnsweredByResolve) {
  const fs::path sdk = fs::path(VANTRELO_SOURCE_DIR) / "tools/npm/node_modules/@modelcontextprotocol/sdk";
  ASSERT_TRUE(fs::exists(sdk / "package.json")) << "run scripts/setup to install the npm test packages";
  const fs::path script = fs::path(VANTRELO_SOURCE_DIR) / "tests/commands/mcp/sdk_client.mjs";

  auto sink = std::make_shared<RecordingSink>();
  // The handler has to answer here, because the test thread is blocked in run_command until Node
  // exits and could not resolve the call itself.
  sink->set_handler([this](const ordered_json& event) {
    if (event["kind"] != "call") return;
    ordered_json content = {{{"type", "text"}, {"text", "2 patents match " + event["arguments"]["q"].get<std::string>()}}};
    mcp_resolve(*state_, event["id"], std::nullopt, content, ordered_json{{"count", 2}}, std::nullopt);
  });
  ordered_json search = ordered_json::parse(
      R"({"name":"search","description":"Search the research database","inputSchema":{"type":"object","properties":{"q":{"type":"string"}},"required":["q"]}})");
  // No description and only a bare schema, so the listing also covers a tool with the optional
  // parts left out.
  ordered_json ask = {{"name", "ask"}, {"inputSchema", {{"type", "object"}}}};
  auto started = start({search, ask}, sink, "Search before you ask.");

  // Single quotes keep the shell from touching the double quotes inside the JSON. With 2>&1 a Node
  // error lands in the same output, where the parse assertion prints it.
  std::string command = "node '" + script.string() + "' '" + sdk.string() + "' '" + started.config +
                        "' search '{\"q\":\"solar cells\"}' 2>&1";
  std::string output = run_command(command);
  // The false argument turns off exceptions: output that isn't JSON gives a discarded value, which
  // the next line reports with the raw text.
  auto parsed = ordered_json::parse(output, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << output;

  EXPECT_EQ(parsed["discover"]["instructions"], "Search before you ask.");
  EXPECT_EQ(parsed["discover"]["supportedVersions"], ordered_json::array({"2026-07-28"}));
  ASSERT_EQ(parsed["tools"].size(), 2u);
  EXPECT_EQ(parsed["tools"][0]["name"], "search");
  EXPECT_EQ(parsed["tools"][0]["inputSchema"], search["inputSchema"]);
  EXPECT_EQ(parsed["tools"][1]["name"], "ask");
  EXPECT_EQ(parsed["call"]["content"][0]["text"], "2 patents match solar cells");
  EXPECT_EQ(parsed["call"]["structuredContent"], ordered_json({{"count", 2}}));
  EXPECT_EQ(parsed["call"]["isError"], false);

  auto events = sink->events();
  // Listing tools and discovery reach the interface with no event; only the call does.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["name"], "search");
  EXPECT_EQ(events[0]["arguments"], ordered_json({{"q", "solar cells"}}));
  // The resolved call has left the table of waiting calls.
  EXPECT_EQ(state_->pending_count(), 0u);
}

}  // namespace
}  // namespace commands::mcp::testing

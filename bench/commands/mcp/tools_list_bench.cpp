// tools/list cost: the handler alone, and a whole keep-alive round trip on loopback.
// The comparison with the npm SDK's server is compare.mjs beside this file.
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "commands/mcp/handle_post.h"
#include "commands/mcp/mcp_commands.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using commands::mcp::McpState;
using nlohmann::ordered_json;

class NullSink : public commands::mcp::CallSink {
 public:
  bool send(const ordered_json&) override { return true; }
};

std::vector<commands::mcp::ToolDescriptor> ten_tools() {
  std::vector<commands::mcp::ToolDescriptor> tools;
  for (int i = 0; i < 10; ++i) {
    ordered_json rest = {
        {"description", "Tool number " + std::to_string(i) + " of the research interface, searching and reading records."},
        {"inputSchema", ordered_json::parse(R"({"type":"object","properties":{"query":{"type":"string"},)"
                                            R"("limit":{"type":"integer","minimum":1,"maximum":100}},"required":["query"]})")}};
    tools.push_back({"tool_" + std::to_string(i), rest});
  }
  return tools;
}

std::string list_body() {
  return R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"_meta":{)"
         R"("io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{}}}})";
}

void BM_HandlePostToolsList(benchmark::State& bench) {
  asio::io_context io;
  auto state = std::make_shared<McpState>();
  auto started = commands::mcp::mcp_start(state, io, ten_tools(), std::nullopt, std::make_shared<NullSink>());
  commands::mcp::HeaderList headers{{"Authorization", "Bearer " + started.value().token},
                                    {"MCP-Protocol-Version", "2026-07-28"},
                                    {"Mcp-Method", "tools/list"}};
  const std::string body = list_body();
  for (auto _ : bench) {
    auto outcome = commands::mcp::handle_post(state, headers, body, io.get_executor());
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_HandlePostToolsList);

void BM_LoopbackToolsList(benchmark::State& bench) {
  asio::io_context io;
  auto work = asio::make_work_guard(io);
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) threads.emplace_back([&] { io.run(); });
  auto state = std::make_shared<McpState>();
  auto started = commands::mcp::mcp_start(state, io, ten_tools(), std::nullopt, std::make_shared<NullSink>());
  {
    asio::io_context client_io;
    beast::tcp_stream stream(client_io);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), *state->port()));
    http::request<http::string_body> req{http::verb::post, "/mcp", 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::authorization, "Bearer " + started.value().token);
    req.set("MCP-Protocol-Version", "2026-07-28");
    req.set("Mcp-Method", "tools/list");
    req.body() = list_body();
    req.prepare_payload();
    beast::flat_buffer buffer;
    for (auto _ : bench) {
      http::write(stream, req);
      http::response<http::string_body> res;
      http::read(stream, buffer, res);
      benchmark::DoNotOptimize(res);
    }
  }
  work.reset();
  io.stop();
  for (auto& t : threads) t.join();
}
BENCHMARK(BM_LoopbackToolsList)->UseRealTime();

}  // namespace

// tools/list cost: the handler alone, and a whole round trip on loopback (keep-alive,
// and a fresh connection each time), each with no other peer and beside 1,000 idle
// peers without a token (argument: the number of idle peers).
// The comparison with the npm SDK's server is compare.mjs beside this file.
#include <sys/resource.h>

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

// Drives the MCP server with one fixed tools/list request, either by calling handle_post directly
// or over real loopback connections. mcp_start comes first in each benchmark, since the request
// needs the token it returns and the loopback clients need the port then held in the state. In the
// loopback runs the benchmark's own thread writes and reads synchronously while RunningServer's
// two threads run the server's io_context. The sink accepts every event and drops it, so no
// interface takes part in the timing.
class NullSink : public commands::mcp::CallSink {
 public:
  bool send(const ordered_json&) override { return true; }
};

std::vector<commands::mcp::ToolDescriptor> ten_tools() {
  std::vector<commands::mcp::ToolDescriptor> tools;
  for (int i = 0; i < 10; ++i) {
    // Each inner pair starts with a string, so nlohmann reads the braces as an object with two
    // members, not as an array. The tool's name stays out of it and is passed beside it.
    ordered_json rest = {
        {"description", "Tool number " + std::to_string(i) + " of the research interface, searching and reading records."},
        {"inputSchema", ordered_json::parse(R"({"type":"object","properties":{"query":{"type":"string"},)"
                                            R"("limit":{"type":"integer","minimum":1,"maximum":100}},"required":["query"]})")}};
    tools.push_back({"tool_" + std::to_string(i), rest});
  }
  return tools;
}

std::string list_body() {
  // The final run of braces closes the capabilities object, _meta, params and the request, in that
  // order. The protocol version and the method also appear as headers in BM_HandlePostToolsList
  // and list_request(), so change them in all three places together.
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
  // Nothing here runs io, so the loop times only what handle_post does before it returns; work it
  // might post to the executor would not be counted.
  for (auto _ : bench) {
    auto outcome = commands::mcp::handle_post(state, headers, body, io.get_executor());
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_HandlePostToolsList);

// Connections that never send a request, opened before the measured client.
class IdlePeers {
 public:
  IdlePeers(std::size_t count, std::uint16_t port) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Client and server share this process, so each peer costs at least two descriptors, one per
    // end. For 1,000 peers the soft limit is raised to 4 * 1000 + 256 = 4256, or to the hard limit
    // if that is lower, which an unprivileged process cannot exceed.
    if (files.rlim_cur < 4 * count + 256) {
      files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4 * count + 256);
      setrlimit(RLIMIT_NOFILE, &files);
    }
    for (std::size_t i = 0; i < count; ++i) {
      sockets_.emplace_back(io_);
      sockets_.back().connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
    }
  }

 private:
  // Declared before the sockets so that it is destroyed after them, as they refer to it. It is
  // never run, because the connects are synchronous.
  asio::io_context io_;
  std::vector<asio::ip::tcp::socket> sockets_;
};

http::request<http::string_body> list_request(const std::string& token, bool keep_alive) {
  http::request<http::string_body> req{http::verb::post, "/mcp", 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::authorization, "Bearer " + token);
  req.set("MCP-Protocol-Version", "2026-07-28");
  req.set("Mcp-Method", "tools/list");
  req.keep_alive(keep_alive);
  req.body() = list_body();
  // Must follow the body, since it sets Content-Length from the body's size.
  req.prepare_payload();
  return req;
}

// The server on two threads, as in the program.
struct RunningServer {
  // The work guard exists before the threads start; without it run() would return at once on an
  // io_context that has nothing to do yet.
  RunningServer() : work(asio::make_work_guard(io)) {
    for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
    token = commands::mcp::mcp_start(state, io, ten_tools(), std::nullopt, std::make_shared<NullSink>()).value().token;
  }
  // The threads use io and the state, so they are joined here, before any member is destroyed.
  // stop() makes run() return even with connections still open, where dropping the guard alone
  // would leave it waiting on them.
  ~RunningServer() {
    work.reset();
    io.stop();
    for (auto& t : threads) t.join();
  }
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work;
  std::vector<std::thread> threads;
  std::shared_ptr<McpState> state = std::make_shared<McpState>();
  std::string token;
};

void BM_LoopbackToolsList(benchmark::State& bench) {
  RunningServer server;
  IdlePeers peers(static_cast<std::size_t>(bench.range(0)), *server.state->port());
  {
    asio::io_context client_io;
    beast::tcp_stream stream(client_io);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), *server.state->port()));
    auto req = list_request(server.token, true);
    // Kept across iterations because a read may take in bytes beyond the current response, and on
    // a kept-alive connection those belong to the next one.
    beast::flat_buffer buffer;
    for (auto _ : bench) {
      http::write(stream, req);
      http::response<http::string_body> res;
      http::read(stream, buffer, res);
      benchmark::DoNotOptimize(res);
    }
  }
}
// Real time, because the answering happens on the server's threads while this one blocks in read;
// its own processor time would leave most of the wait out.
BENCHMARK(BM_LoopbackToolsList)->Arg(0)->Arg(1000)->UseRealTime();

void BM_FreshConnectionToolsList(benchmark::State& bench) {
  RunningServer server;
  IdlePeers peers(static_cast<std::size_t>(bench.range(0)), *server.state->port());
  asio::io_context client_io;
  auto req = list_request(server.token, false);
  for (auto _ : bench) {
    // Connecting and, at the end of the iteration, closing both fall inside the timing. The
    // request was built with keep_alive(false), so it carries Connection: close.
    beast::tcp_stream stream(client_io);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), *server.state->port()));
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    if (res.result_int() != 200) bench.SkipWithError("tools/list was not answered");
    benchmark::DoNotOptimize(res);
  }
}
BENCHMARK(BM_FreshConnectionToolsList)->Arg(0)->Arg(1000)->UseRealTime();

}  // namespace

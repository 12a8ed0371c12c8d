// 200 tool calls at once from the npm MCP SDK client (Node, one client and connection
// each) against the tool server: the interface holds every call until all 200 wait at
// once, then answers them all. Counters: answered and errors per round (every call must
// be answered), wait_ms from the first call until all 200 were waiting, and round_ms the
// whole round as the clients saw it (Node's start-up left out). The server runs on two
// io threads, as in the program.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "commands/mcp/mcp_commands.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr int kCalls = 200;

// Holds the calls until `count` have arrived, then answers them all.
class HoldingSink : public commands::mcp::CallSink {
 public:
  HoldingSink(std::shared_ptr<commands::mcp::McpState> state, int count) : state_(std::move(state)), count_(count) {}
  bool send(const ordered_json& event) override {
    if (event["kind"] != "call") return true;
    std::vector<std::string> ready;
    {
      std::lock_guard lock(mutex_);
      if (ids_.empty()) first_ = Clock::now();
      ids_.push_back(event["id"].get<std::string>());
      if (static_cast<int>(ids_.size()) < count_) return true;
      all_waiting_ = Clock::now();
      ready.swap(ids_);
    }
    // Answered from another thread, as the interface would: not from within the send.
    std::thread([state = state_, ready = std::move(ready)] {
      for (const auto& id : ready) commands::mcp::mcp_resolve(*state, id, ordered_json("done"), {}, {}, {});
    }).detach();
    return true;
  }
  double wait_ms() {
    std::lock_guard lock(mutex_);
    return std::chrono::duration<double, std::milli>(all_waiting_ - first_).count();
  }

 private:
  std::shared_ptr<commands::mcp::McpState> state_;
  int count_;
  std::mutex mutex_;
  std::vector<std::string> ids_;
  Clock::time_point first_, all_waiting_;
};

std::string run_command(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  ::pclose(pipe);
  return out;
}

void BM_SdkClientsConcurrentToolCalls(benchmark::State& bench) {
  const fs::path root(VANTRELO_SOURCE_DIR);
  const fs::path sdk = root / "tools/npm/node_modules/@modelcontextprotocol/sdk";
  const fs::path script = root / "bench/commands/mcp/concurrent_calls.mjs";
  if (!fs::exists(sdk / "package.json")) {
    bench.SkipWithError("run scripts/setup to install the npm MCP SDK");
    return;
  }
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) threads.emplace_back([&] { io.run(); });
  auto state = std::make_shared<commands::mcp::McpState>();
  double answered = 0, errors = 0, wait_ms = 0, round_ms = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    auto sink = std::make_shared<HoldingSink>(state, kCalls);
    auto started = commands::mcp::mcp_start(state, io, {commands::mcp::ToolDescriptor{"ask", ordered_json::object()}},
                                            std::nullopt, sink);
    bench.ResumeTiming();
    const std::string out = run_command("node '" + script.string() + "' '" + sdk.string() + "' '" +
                                        started.value().config + "' ask " + std::to_string(kCalls) + " 2>&1");
    bench.PauseTiming();
    auto figures = ordered_json::parse(out, nullptr, false);
    if (figures.is_discarded()) {
      bench.SkipWithError(out.c_str());
      break;
    }
    answered += figures["answered"].get<double>();
    errors += figures["errors"].get<double>();
    round_ms += figures["ms"].get<double>();
    wait_ms += sink->wait_ms();
    commands::mcp::mcp_stop(*state, started.value().token);
    bench.ResumeTiming();
  }
  const double rounds = static_cast<double>(bench.iterations());
  bench.counters["answered"] = answered / rounds;
  bench.counters["errors"] = errors / rounds;
  bench.counters["wait_ms"] = wait_ms / rounds;
  bench.counters["round_ms"] = round_ms / rounds;
  work.reset();
  io.stop();
  for (auto& t : threads) t.join();
}
BENCHMARK(BM_SdkClientsConcurrentToolCalls)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

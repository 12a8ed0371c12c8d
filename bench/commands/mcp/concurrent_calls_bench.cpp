// 200 tool calls at once from the npm MCP SDK client (Node, one client and connection
// each) against the tool server: the interface holds every call until all 200 wait at
// once, then answers them all. Counters: answered, refused (503) and errors per round
// (every call must be answered); round_ms the whole round as the clients saw it (Node's
// start-up left out) and calls_per_s over it; within the round, first_ms from the first
// call until the server had one, wait_ms from then until all 200 were waiting, and the
// rest is the answering. The server runs on two io threads, as in the program. A round that has not
// ended within kRoundLimit stops the run with what it got and the calls that reached the
// server, rather than waiting on calls that never will.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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
// A sound round takes a second or two, even on a loaded machine.
constexpr std::chrono::seconds kRoundLimit{60};
// Past the round's own limit, for a Node process that does not end by itself.
constexpr std::chrono::seconds kKillAfter{15};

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
      ++reached_;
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
  Clock::time_point first() {
    std::lock_guard lock(mutex_);
    return first_;
  }
  double wait_ms() {
    std::lock_guard lock(mutex_);
    return std::chrono::duration<double, std::milli>(all_waiting_ - first_).count();
  }
  int reached() {
    std::lock_guard lock(mutex_);
    return reached_;
  }

 private:
  std::shared_ptr<commands::mcp::McpState> state_;
  int count_;
  std::mutex mutex_;
  int reached_ = 0;
  std::vector<std::string> ids_;
  Clock::time_point first_, all_waiting_;
};

// The command's standard output (its errors go to ours) and whether it exited with 0.
std::pair<std::string, bool> run_command(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {out, false};
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return {out, ::pclose(pipe) == 0};
}

std::string shell_quoted(const std::string& text) { return "'" + text + "'"; }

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
  double answered = 0, refused = 0, errors = 0, first_ms = 0, wait_ms = 0, round_ms = 0;
  const std::string limit_ms =
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(kRoundLimit).count());
  const std::string command_prefix = "timeout -k " + std::to_string(kKillAfter.count()) + " " +
                                     std::to_string((kRoundLimit + kKillAfter).count()) + " node " +
                                     shell_quoted(script.string()) + " " + shell_quoted(sdk.string()) + " ";
  for (auto _ : bench) {
    bench.PauseTiming();
    auto sink = std::make_shared<HoldingSink>(state, kCalls);
    auto started = commands::mcp::mcp_start(state, io, {commands::mcp::ToolDescriptor{"ask", ordered_json::object()}},
                                            std::nullopt, sink);
    bench.ResumeTiming();
    const auto [out, ok] =
        run_command(command_prefix + shell_quoted(started.value().config) + " ask " + std::to_string(kCalls) + " " + limit_ms);
    bench.PauseTiming();
    commands::mcp::mcp_stop(*state, started.value().token);
    auto figures = ordered_json::parse(out, nullptr, false);
    if (!ok || figures.is_discarded()) {
      const std::string failure = "round not answered whole: " + (out.empty() ? "no figures" : out) +
                                  " calls that reached the server: " + std::to_string(sink->reached());
      bench.SkipWithError(failure.c_str());
      break;
    }
    answered += figures["answered"].get<double>();
    refused += figures["refused"].get<double>();
    errors += figures["errors"].get<double>();
    round_ms += figures["ms"].get<double>();
    wait_ms += sink->wait_ms();
    const Clock::time_point calls_began{std::chrono::nanoseconds(std::stoll(figures["startNs"].get<std::string>()))};
    first_ms += std::chrono::duration<double, std::milli>(sink->first() - calls_began).count();
    bench.ResumeTiming();
  }
  const double rounds = static_cast<double>(bench.iterations());
  bench.counters["answered"] = answered / rounds;
  bench.counters["refused"] = refused / rounds;
  bench.counters["errors"] = errors / rounds;
  bench.counters["first_ms"] = first_ms / rounds;
  bench.counters["wait_ms"] = wait_ms / rounds;
  bench.counters["round_ms"] = round_ms / rounds;
  bench.counters["calls_per_s"] = round_ms > 0 ? answered / (round_ms / 1000) : 0;
  work.reset();
  io.stop();
  for (auto& t : threads) t.join();
}
BENCHMARK(BM_SdkClientsConcurrentToolCalls)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

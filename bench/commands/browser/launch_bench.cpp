// Launch of a headless chromium until its DevTools socket is open and the pump runs,
// then a close; the time is the launch alone (the close is not timed). Repetitions
// give the median.
#include <benchmark/benchmark.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <thread>

#include "commands/browser/browser_launch.h"

namespace {

using namespace commands::browser;

void BM_LaunchChromium(benchmark::State& state) {
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread runner([&io] { io.run(); });
  const auto root = std::filesystem::temp_directory_path() / "vantrelo-launch-bench";
  auto sessions = new_session_table(root, std::nullopt);
  auto groups = std::make_shared<platform::ProcessGroups>();
  for (auto _ : state) {
    auto launched = browser_launch(io, sessions, groups, [](const nlohmann::ordered_json&) { return true; });
    state.PauseTiming();
    if (!launched.ok()) state.SkipWithError(launched.error().c_str());
    kill_all_sessions(*sessions);
    (void)sessions->wait_until_idle(std::chrono::seconds(10));
    state.ResumeTiming();
  }
  work.reset();
  runner.join();
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_LaunchChromium)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

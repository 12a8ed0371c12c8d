// Proxy throughput while slow exchanges stay open: 64 exchanges whose upstream holds
// its answer (32 for each of two providers, every slot of both taken) and a third
// provider's short exchanges against a loopback upstream that answers at once, 8 in
// flight at a time through the same slots and threads as the command. Argument: the
// number of slow exchanges (0 for the baseline). Counter exchanges_per_s.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

#include "commands/ai/ai_state.h"
#include "commands/ai/held_upstream.h"
#include "commands/ai/proxy_exchange.h"
#include "commands/ai/recording_sink.h"

namespace {

using namespace commands::ai;
using testing_ai::HeldAnswer;
using testing_ai::HeldUpstream;
using testing_ai::RecordingSink;

constexpr int kInFlight = 8;
constexpr int kPerRound = 200;

SecretReader reader() {
  return [](std::string_view) -> base::Result<std::optional<std::string>, std::string> {
    return std::optional<std::string>("sk-bench");
  };
}

ProxyRequest request(const std::string& provider, const HeldUpstream& upstream, std::string cancel) {
  ProxyRequest r;
  r.provider = provider;
  r.path = "/v1/messages";
  r.method = "POST";
  r.upstream = upstream.base();
  const std::string body = R"({"stream":true})";
  r.body.assign(body.begin(), body.end());
  r.cancel = std::move(cancel);
  return r;
}

// Counts finished exchanges and lets a waiter block until enough are done.
struct Finished {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
  void add() {
    std::lock_guard lock(mutex);
    ++count;
    changed.notify_all();
  }
  void wait_for(int n) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return count >= n; });
  }
};

void submit(AiState& state, const ProxyRequest& r, std::shared_ptr<RecordingSink> sink, Finished& finished) {
  auto cancel = register_cancel(state, *r.cancel);
  (void)state.submit_exchange(
      {r.provider, [&state, r, sink, &finished] { run_proxy_exchange(r, state, reader(), *sink); finished.add(); },
       [&finished] { finished.add(); }},
      cancel);
}

void BM_ProxyThroughputBesideSlowExchanges(benchmark::State& bench) {
  const int slow = static_cast<int>(bench.range(0));
  AiState state;
  HeldUpstream held(HeldAnswer{std::chrono::milliseconds(0), true, std::chrono::milliseconds(0)});
  HeldUpstream quick(HeldAnswer{});
  Finished slow_done;
  for (int i = 0; i < slow; ++i) {
    submit(state, request(i % 2 ? "anthropic" : "openai", held, "slow-" + std::to_string(i)),
           std::make_shared<RecordingSink>(), slow_done);
  }
  held.wait_arrived(static_cast<std::size_t>(slow), std::chrono::seconds(30));
  long next = 0;
  for (auto _ : bench) {
    Finished done;
    for (int i = 0; i < kPerRound; ++i) {
      if (i >= kInFlight) done.wait_for(i - kInFlight + 1);
      submit(state, request("gemini", quick, "quick-" + std::to_string(next++)), std::make_shared<RecordingSink>(), done);
    }
    done.wait_for(kPerRound);
  }
  bench.counters["exchanges_per_s"] =
      benchmark::Counter(static_cast<double>(bench.iterations()) * kPerRound, benchmark::Counter::kIsRate);
  bench.counters["slow_open"] = static_cast<double>(held.arrived().size() - held.clients_gone());
  state.shutdown();
  slow_done.wait_for(slow);
}
BENCHMARK(BM_ProxyThroughputBesideSlowExchanges)->Arg(0)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

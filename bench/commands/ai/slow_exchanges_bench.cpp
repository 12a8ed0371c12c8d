// Proxy throughput while slow exchanges stay open: exchanges to upstreams that hold their
// answer, spread over one or two such upstreams (64 over two take every slot of both; 64
// on one fill its 32 slots and queue 32 more), and short exchanges of the same provider
// against a loopback upstream that answers at once, 8 in flight at a time through the
// same slots (keyed as the command keys them, by upstream origin) and threads as the
// command. Arguments: the number of slow exchanges (0 for the baseline) and the held
// upstreams they use. Counters: exchanges_per_s of the short ones, and slow_open and
// slow_queued, the slow exchanges holding a slot upstream and waiting in their upstream's
// queue while the short ones ran.
#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

#include "commands/ai/ai_state.h"
#include "commands/ai/exchange_key.h"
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
// A short exchange takes milliseconds; one that has not ended in this long is stuck.
constexpr std::chrono::seconds kWaitLimit{60};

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
  // False when `n` have not finished within kWaitLimit: the run reports it, never hangs.
  bool wait_for(int n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kWaitLimit, [&] { return count >= n; });
  }
};

void submit(AiState& state, const ProxyRequest& r, std::shared_ptr<RecordingSink> sink, Finished& finished) {
  auto cancel = register_cancel(state, *r.cancel);
  (void)state.submit_exchange(
      {exchange_key(r), [&state, r, sink, &finished] { run_proxy_exchange(r, state, reader(), *sink); finished.add(); },
       [&finished] { finished.add(); }, {}},
      cancel);
}

void BM_ProxyThroughputBesideSlowExchanges(benchmark::State& bench) {
  const int slow = static_cast<int>(bench.range(0));
  const auto upstreams = static_cast<std::size_t>(bench.range(1));
  AiState state;
  const HeldAnswer hold{std::chrono::milliseconds(0), true, std::chrono::milliseconds(0)};
  std::array<HeldUpstream, 2> held{HeldUpstream(hold), HeldUpstream(hold)};
  HeldUpstream quick(HeldAnswer{});
  Finished slow_done;
  for (int i = 0; i < slow; ++i) {
    submit(state, request("openai", held[static_cast<std::size_t>(i) % upstreams], "slow-" + std::to_string(i)),
           std::make_shared<RecordingSink>(), slow_done);
  }
  std::size_t queued = 0;
  for (std::size_t u = 0; u < upstreams; ++u) {
    const int mine = slow / static_cast<int>(upstreams) + (static_cast<int>(u) < slow % static_cast<int>(upstreams));
    const auto running = std::min(static_cast<std::size_t>(mine), kExchangesPerProvider);
    if (!held[u].wait_arrived(running, std::chrono::seconds(30))) {
      bench.SkipWithError("the slow exchanges did not all reach their upstream");
    }
    queued += state.exchanges().queued(held[u].base());
  }
  long next = 0;
  for (auto _ : bench) {
    Finished done;
    bool ended = true;
    for (int i = 0; i < kPerRound && ended; ++i) {
      if (i >= kInFlight && !(ended = done.wait_for(i - kInFlight + 1))) break;
      submit(state, request("openai", quick, "quick-" + std::to_string(next++)), std::make_shared<RecordingSink>(), done);
    }
    if (!ended || !done.wait_for(kPerRound)) {
      state.shutdown();  // ends what still uses `done`
      bench.SkipWithError("short exchanges did not end");
      break;
    }
  }
  bench.counters["exchanges_per_s"] =
      benchmark::Counter(static_cast<double>(bench.iterations()) * kPerRound, benchmark::Counter::kIsRate);
  std::size_t open = 0;
  for (auto& h : held) open += h.arrived().size() - h.clients_gone();
  bench.counters["slow_open"] = static_cast<double>(open);
  bench.counters["slow_queued"] = static_cast<double>(queued);
  state.shutdown();
  if (!slow_done.wait_for(slow)) bench.SkipWithError("the slow exchanges did not end at shutdown");
}
BENCHMARK(BM_ProxyThroughputBesideSlowExchanges)
    ->Args({0, 2})
    ->Args({64, 2})
    ->Args({64, 1})
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

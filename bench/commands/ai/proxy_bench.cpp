// Streaming through the provider proxy against `curl -N` on the same loopback server:
// time to first byte and the latency of each body piece, from the moment the server
// starts writing it to the moment the client has it.
//
// Counters (microseconds, averaged over iterations): ttfb_us from the start of the call
// (for curl, the spawn of the process) to the first body byte; chunk_us the mean per-piece
// latency. For curl, curl_ttfb_us is curl's own time_starttransfer, which leaves out the
// start of the process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/ai/fake_provider.h"
#include "commands/ai/proxy_exchange.h"
#include "commands/ai/recording_sink.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using testing_ai::FakeProvider;
using testing_ai::FakeResponse;

constexpr std::size_t kPieces = 20;
constexpr std::size_t kPieceBytes = 200;  // a few streamed tokens with their event framing
constexpr std::chrono::milliseconds kGap{2};

FakeResponse streaming_response() {
  FakeResponse response;
  response.headers = {{"Content-Type", "text/event-stream"}};
  for (std::size_t i = 0; i < kPieces; ++i) response.chunks.push_back(std::string(kPieceBytes, char('a' + i % 26)));
  response.gap = kGap;
  return response;
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// When each piece was complete at the client, from (time, cumulative bytes) arrivals.
std::vector<Clock::time_point> piece_arrivals(const std::vector<std::pair<Clock::time_point, std::size_t>>& reads) {
  std::vector<Clock::time_point> arrivals;
  std::size_t next = 1;
  for (const auto& [time, total] : reads) {
    while (next <= kPieces && total >= next * kPieceBytes) {
      arrivals.push_back(time);
      ++next;
    }
  }
  return arrivals;
}

struct Figures {
  double ttfb = 0;
  double chunk = 0;
};

Figures figures(Clock::time_point start, const std::vector<Clock::time_point>& sent,
                const std::vector<Clock::time_point>& arrived) {
  Figures f;
  if (arrived.empty()) return f;
  f.ttfb = micros(arrived.front() - start);
  const std::size_t n = std::min(sent.size(), arrived.size());
  for (std::size_t i = 0; i < n; ++i) f.chunk += micros(arrived[i] - sent[i]);
  f.chunk /= static_cast<double>(n ? n : 1);
  return f;
}

commands::ai::SecretReader bench_key_reader() {
  return [](std::string_view) {
    return base::Result<std::optional<std::string>, std::string>(std::optional<std::string>("sk-bench"));
  };
}

commands::ai::ProxyRequest messages_request(const FakeProvider& server) {
  commands::ai::ProxyRequest request;
  request.provider = "anthropic";
  request.path = "/v1/messages";
  request.method = "POST";
  request.upstream = server.base();
  request.body = {'{', '}'};
  return request;
}

void BM_ProxyStream(benchmark::State& state) {
  FakeProvider server(streaming_response());
  commands::ai::AiState ai;
  const commands::ai::SecretReader read_key = bench_key_reader();
  const commands::ai::ProxyRequest request = messages_request(server);
  Figures total;
  for (auto _ : state) {
    testing_ai::RecordingSink sink;
    const auto start = Clock::now();
    commands::ai::run_proxy_exchange(request, ai, read_key, sink);
    std::vector<std::pair<Clock::time_point, std::size_t>> reads;
    std::size_t bytes = 0;
    const auto events = sink.events();
    const auto times = sink.times();
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i]["type"] != "chunk") continue;
      bytes += events[i]["bytes"].size();
      reads.emplace_back(times[i], bytes);
    }
    const Figures f = figures(start, server.sent_times(), piece_arrivals(reads));
    total.ttfb += f.ttfb;
    total.chunk += f.chunk;
  }
  state.counters["ttfb_us"] = benchmark::Counter(total.ttfb, benchmark::Counter::kAvgIterations);
  state.counters["chunk_us"] = benchmark::Counter(total.chunk, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProxyStream)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// Throughput: a 4 MiB body in 64 KiB pieces sent back to back, each piece turned into
// chunk events; bytes per second of body through the whole exchange (time limits,
// room checks and event building included).
void BM_ProxyThroughput(benchmark::State& state) {
  constexpr std::size_t kBodyPieces = 64;
  constexpr std::size_t kBodyPieceBytes = 64 * 1024;
  FakeResponse response;
  for (std::size_t i = 0; i < kBodyPieces; ++i) response.chunks.push_back(std::string(kBodyPieceBytes, 'x'));
  FakeProvider server(response);
  commands::ai::AiState ai;
  const commands::ai::SecretReader read_key = bench_key_reader();
  const commands::ai::ProxyRequest request = messages_request(server);
  for (auto _ : state) {
    testing_ai::RecordingSink sink;
    commands::ai::run_proxy_exchange(request, ai, read_key, sink);
    if (sink.events().back()["type"] != "done") state.SkipWithError("the exchange did not end with done");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyPieces * kBodyPieceBytes));
}
BENCHMARK(BM_ProxyThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlStream(benchmark::State& state) {
  FakeProvider server(streaming_response());
  const std::string url = server.base() + "/v1/messages";
  Figures total;
  double curl_ttfb = 0;
  for (auto _ : state) {
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> args = {CURL_PROGRAM, "-N", "-s", "-X", "POST", "-H", "x-api-key: sk-bench",
                                     "--data-binary", "{}", "-w", "%{stderr}%{time_starttransfer}", url};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&pid, CURL_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
      state.SkipWithError("curl did not start");
      return;
    }
    std::vector<std::pair<Clock::time_point, std::size_t>> reads;
    std::size_t bytes = 0;
    char buffer[65536];
    while (true) {
      const ssize_t n = ::read(out[0], buffer, sizeof(buffer));
      if (n <= 0) break;
      bytes += static_cast<std::size_t>(n);
      reads.emplace_back(Clock::now(), bytes);
    }
    std::string reported;
    ssize_t n = 0;
    while ((n = ::read(err[0], buffer, sizeof(buffer))) > 0) reported.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const Figures f = figures(start, server.sent_times(), piece_arrivals(reads));
    total.ttfb += f.ttfb;
    total.chunk += f.chunk;
    curl_ttfb += std::atof(reported.c_str()) * 1e6;
  }
  state.counters["ttfb_us"] = benchmark::Counter(total.ttfb, benchmark::Counter::kAvgIterations);
  state.counters["chunk_us"] = benchmark::Counter(total.chunk, benchmark::Counter::kAvgIterations);
  state.counters["curl_ttfb_us"] = benchmark::Counter(curl_ttfb, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CurlStream)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

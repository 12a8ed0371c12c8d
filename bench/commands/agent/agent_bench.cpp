// Agent sessions and one-shot runs against the bare system calls doing the same work:
//
// - FirstLine: start_agent's launcher up to the first "line" event of a program that
//   prints one line at start, against posix_spawn of that program and a read of its
//   first line. Both then end the child and reap it outside the timed part.
// - CliThroughput: a one-shot run of a program writing 1,000,000 lines of 80 bytes
//   into a counting channel, against `program | wc -l` (one sh -c).
// - EchoRoundTrip: p50 of one line queued with send_agent_line's queue and its echo
//   back as a "line" event (cat as the program), against writing a line into a pipe
//   to cat and reading it back.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include "commands/agent/launch_session.h"
#include "commands/agent/stop_sessions.h"
#include "commands/ai/cli_run.h"
#include "commands/harness/install_layout.h"
#include "commands/harness/startup.h"

// posix_spawn is handed this in spawn_piped, so the bare children inherit the benchmark's
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using namespace commands;

// At 80 bytes a line this is 80,000,000 bytes per iteration.
constexpr int kCliLines = 1'000'000;
constexpr int kRoundTrips = 2000;

// State shared by the session and one-shot benchmarks. Members are destroyed in reverse order, so
// the sessions and the harness state are released before the runtime and process groups they were
// set up with.
struct Fixture {
  // SIGPIPE is ignored so that writing to a child that has gone fails with an error instead of
  // ending the whole benchmark. The process id in the folder name keeps runs at the same time
  // apart.
  Fixture() {
    ::signal(SIGPIPE, SIG_IGN);
    dir = fs::temp_directory_path() / fmt::format("agent-bench-{}", ::getpid());
    fs::create_directories(dir);
    root = dir / "harness";
    binary = harness::kind_folder(root, harness::HarnessKind::Claude) / "claude";
    fs::create_directories(binary.parent_path());
    state = harness::load_accounts(root, runtime.io(), groups);
    sessions = agent_runs::new_session_table(root / "sessions");
  }
  ~Fixture() { fs::remove_all(dir); }

  // Puts a shell script in place of the program. The old entry must be removed first: after
  // install_link it is a symlink, and opening it for writing would follow it to the real program.
  void install(const std::string& script) {
    fs::remove(binary);
    // The temporary stream is closed at the end of this statement, so the script is flushed and no
    // longer open for writing when it is executed.
    std::ofstream(binary) << "#!/bin/sh\n" << script << "\n";
    fs::permissions(binary, fs::perms::owner_all);
  }
  void install_link(const fs::path& program) {
    fs::remove(binary);
    fs::create_symlink(program, binary);
  }

  fs::path dir;
  fs::path root;
  fs::path binary;
  std::shared_ptr<platform::ProcessGroups> groups = std::make_shared<platform::ProcessGroups>();
  framework::Runtime runtime;
  std::shared_ptr<harness::HarnessState> state;
  std::shared_ptr<agent_runs::AgentSessions> sessions;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

template <typename T>
T run(asio::awaitable<T> work) {
  // Blocks the caller until the coroutine has finished on the runtime, so it must not be called
  // from a thread the coroutine needs. The promise is shared because get() can return while
  // set_value() is still finishing on the other thread.
  auto done = std::make_shared<std::promise<T>>();
  auto future = done->get_future();
  asio::co_spawn(
      fixture().runtime.io(),
      [done, work = std::move(work)]() mutable -> asio::awaitable<void> {
        if constexpr (std::is_void_v<T>) {
          co_await std::move(work);
          done->set_value();
        } else {
          done->set_value(co_await std::move(work));
        }
      },
      asio::detached);
  return future.get();
}

// Counts lines and exits; the waiter wakes at a target count or at the exit.
struct Counter {
  // Guards lines and exited, which the sink changes while a benchmark thread waits on them.
  std::mutex mutex;
  std::condition_variable changed;
  long lines = 0;
  bool exited = false;
  // The sink keeps a pointer to this Counter, which must therefore outlive the session that
  // reports to it.
  agent_runs::EventSink sink() {
    return [this](const nlohmann::ordered_json& e) {
      std::lock_guard lock(mutex);
      if (e["type"] == "line") ++lines;
      if (e["type"] == "exit") exited = true;
      // Notifying under the lock keeps a waiter from returning, and destroying the Counter, while
      // notify_all is still using it.
      changed.notify_all();
      return true;
    };
  }
  void wait_lines(long n) {
    std::unique_lock lock(mutex);
    // An exit ends the wait as well, so a program that dies early does not hang the benchmark. The
    // caller is not told which of the two happened.
    changed.wait(lock, [&] { return lines >= n || exited; });
  }
  void wait_exit() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return exited; });
  }
};

agent::AgentSpawn spawn_of(const std::string& id) {
  agent::AgentSpawn spawn;
  spawn.binary = fixture().binary.string();
  spawn.session_id = id;
  spawn.args = std::vector<std::string>{};
  return spawn;
}

agent::LaunchContext context() {
  auto& f = fixture();
  return {f.sessions, f.state, f.dir / "media", &f.runtime, {}};
}

// Starts program with pipes as its stdin and stdout. The caller owns both returned descriptors and
// has to reap the pid. There is no PATH search, so program must be a path.
pid_t spawn_piped(const std::string& program, int& in_fd, int& out_fd) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The child must not keep its own copy of the write end, or it would never see end of input
  // after the parent closes in_fd.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {program.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  in_fd = in[1];
  out_fd = out[0];
  return pid;
}

// Reads one byte per call, so nothing beyond the newline is taken and lost to the next call. The
// newline is dropped; at end of file or on an error the text so far is returned.
std::string read_line(int fd) {
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

void BM_StartAgentFirstLine(benchmark::State& state) {
  // exec puts cat in the shell's place under the same pid. It then waits on stdin, so the child
  // stays alive after its first line until it is killed.
  fixture().install("echo ready\nexec cat");
  int n = 0;
  for (auto _ : state) {
    Counter counter;
    auto start = Clock::now();
    auto started = run(agent::launch_session(context(), spawn_of(fmt::format("b{}", n++)), counter.sink()));
    if (!started.ok()) {
      state.SkipWithError(started.error().c_str());
      break;
    }
    counter.wait_lines(1);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    // The session is killed after the time is taken, and its exit awaited, because counter is
    // destroyed at the end of this iteration.
    agent::kill_all_sessions(*fixture().sessions);
    counter.wait_exit();
  }
}
BENCHMARK(BM_StartAgentFirstLine)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_BareSpawnFirstLine(benchmark::State& state) {
  fixture().install("echo ready\nexec cat");
  for (auto _ : state) {
    int in = -1, out = -1;
    auto start = Clock::now();
    pid_t pid = spawn_piped(fixture().binary.string(), in, out);
    benchmark::DoNotOptimize(read_line(out));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(in);
    ::close(out);
  }
}
BENCHMARK(BM_BareSpawnFirstLine)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// 79 letters and the newline that yes adds make 80 bytes a line, the figure SetBytesProcessed uses
// below.
const std::string kLinesScript = fmt::format("yes {} | head -n {}", std::string(79, 'x'), kCliLines);

void BM_CliThroughput(benchmark::State& state) {
  fixture().install(kLinesScript);
  for (auto _ : state) {
    Counter counter;
    ai::CliRun cli;
    run(ai::run_ai_cli(fixture().state, cli, counter.sink()));
    // Read without the lock, which relies on every event having been delivered by the time run()
    // returns.
    if (counter.lines != kCliLines) state.SkipWithError("lines lost");
  }
  state.SetBytesProcessed(state.iterations() * kCliLines * 80);
}
BENCHMARK(BM_CliThroughput)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShellPipeWc(benchmark::State& state) {
  fixture().install(kLinesScript);
  auto command = fmt::format("{} | wc -l > /dev/null", fixture().binary.string());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pipeline failed");
  }
  state.SetBytesProcessed(state.iterations() * kCliLines * 80);
}
BENCHMARK(BM_ShellPipeWc)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reorders samples in place and needs at least one. For an even count it takes the upper middle
// value: of 3 * 2000 = 6000 samples, index 3000.
double p50(std::vector<double>& samples) {
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

void BM_SendLineEchoRoundTrip(benchmark::State& state) {
  fixture().install_link("/bin/cat");
  Counter counter;
  auto started = run(agent::launch_session(context(), spawn_of("echo"), counter.sink()));
  if (!started.ok()) return state.SkipWithError(started.error().c_str());
  auto session = fixture().sessions->find("echo");
  std::vector<double> samples;
  long expected = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRoundTrips; ++i) {
      auto start = Clock::now();
      session->input.push("a line of the interface's own protocol");
      // The next line is queued only after this echo has been counted, so one line is in flight at
      // a time and each sample is a full round trip.
      counter.wait_lines(++expected);
      samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  state.counters["p50_us"] = p50(samples);
  // counter lives on this stack frame, so the exit has to arrive before the function returns.
  agent::kill_all_sessions(*fixture().sessions);
  counter.wait_exit();
}
BENCHMARK(BM_SendLineEchoRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BarePipeEchoRoundTrip(benchmark::State& state) {
  int in = -1, out = -1;
  pid_t pid = spawn_piped("/bin/cat", in, out);
  const std::string line = "a line of the interface's own protocol\n";
  std::vector<double> samples;
  for (auto _ : state) {
    for (int i = 0; i < kRoundTrips; ++i) {
      auto start = Clock::now();
      // The line is 39 bytes with its newline, small enough for a pipe to take in one piece, so a
      // short write is treated as fatal.
      if (::write(in, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
      benchmark::DoNotOptimize(read_line(out));
      samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  // Closing the write end afterwards gives cat its end of input; it then exits by itself, which
  // lets waitpid return without a kill.
  state.counters["p50_us"] = p50(samples);
  ::close(in);
  ::close(out);
  ::waitpid(pid, nullptr, 0);
}
BENCHMARK(BM_BarePipeEchoRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

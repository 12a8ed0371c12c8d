// vantrelo-invoke: runs commands through the real dispatcher without a window.
//
//   vantrelo-invoke [--pick-file PATH] COMMAND [ARGS_JSON] [--body -] [--header K=V ...]
//   vantrelo-invoke [--pick-file PATH] --session [--idle-limit SECONDS]
//                   (one "COMMAND ARGS_JSON" call per input line)
//
// At the end of its input a session waits for the calls still running; when none of
// them answers and nothing is written for the idle limit (600 s unless given), it ends
// them (their children with them) and exits 3, so that a run that hangs cannot keep it
// forever. A terminating signal (SIGTERM, SIGINT, SIGHUP) ends every child's process
// group before the program goes, as its exit does.
//
// A file dialog that a command opens picks PATH (or $VANTRELO_INVOKE_SAVE_AS); without
// either it is cancelled.
//
// Results go to stdout as compact JSON (raw results as bytes); channel messages and
// events go to stderr. A rejected call prints its error JSON and exits 1.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/command_body.h"
#include "invoke_runner.h"
#include "platform/processes/process_groups.h"

namespace {

constexpr int kExitRejected = 1;
constexpr int kExitUsage = 2;
constexpr int kExitAbandoned = 3;
// How long a session waits at the end of its input while its calls stay silent.
constexpr std::chrono::seconds kDefaultIdleLimit{600};
constexpr std::chrono::milliseconds kPendingPoll{200};

int usage() {
  std::fprintf(stderr,
               "usage: vantrelo-invoke [--pick-file PATH] COMMAND [ARGS_JSON] [--body -] [--header K=V ...]\n"
               "       vantrelo-invoke [--pick-file PATH] --session [--idle-limit SECONDS]\n");
  return kExitUsage;
}

const int kTerminatingSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t terminating_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kTerminatingSignals) sigaddset(&set, sig);
  return set;
}

// Takes the terminating signals on a thread of its own (every other thread blocks
// them): the children's groups are ended, then the signal ends the program as it
// would have. The thread is never joined, so it holds the groups weakly: a run that
// ends normally releases them, and with them its process-group record, which a later
// start would otherwise take for a crashed run's.
void watch_terminating_signals(const std::shared_ptr<platform::ProcessGroups>& shared) {
  std::thread([groups = std::weak_ptr<platform::ProcessGroups>(shared)] {
    const sigset_t set = terminating_signals();
    int sig = 0;
    if (sigwait(&set, &sig) != 0) return;
    if (auto held = groups.lock()) held->end_all();
    std::signal(sig, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
  }).detach();
}

// The same bounded reading as the window's transport: a body nested past the limit would
// overflow the stack of whatever walks it later.
bool parse_args_json(const std::string& text, nlohmann::ordered_json& out) {
  auto parsed = base::json::parse_command_body(text);
  if (!parsed) {
    std::fprintf(stderr, "vantrelo-invoke: ARGS_JSON is not JSON: %s\n", parsed.error().c_str());
    return false;
  }
  out = std::move(parsed).value();
  return true;
}

std::string answer_json(const invoke_app::Answer& a) {
  if (!a.is_raw) return a.json;
  nlohmann::ordered_json bytes = a.raw;  // JSON array of numbers in session output
  return bytes.dump();
}

int run_one(invoke_app::Runner& runner, int argc, char** argv) {
  framework::InvokeMessage message;
  message.command = argv[1];
  bool have_args = false;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--body" && i + 1 < argc) {
      std::string which = argv[++i];
      if (which != "-") return usage();
      std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
      message.body = framework::Bytes(bytes.begin(), bytes.end());
    } else if (arg == "--header" && i + 1 < argc) {
      std::string kv = argv[++i];
      auto eq = kv.find('=');
      if (eq == std::string::npos) return usage();
      message.headers.set(kv.substr(0, eq), kv.substr(eq + 1));
    } else if (!have_args) {
      nlohmann::ordered_json args;
      if (!parse_args_json(arg, args)) return kExitUsage;
      if (!message.is_raw()) message.body = std::move(args);
      have_args = true;
    } else {
      return usage();
    }
  }

  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  invoke_app::Answer answer;
  runner.call(std::move(message), [&](invoke_app::Answer a) {
    std::lock_guard lock(m);
    answer = std::move(a);
    finished = true;
    cv.notify_all();
  });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return finished; });
  }
  if (answer.ok && answer.is_raw) {
    std::fwrite(answer.raw.data(), 1, answer.raw.size(), stdout);
  } else {
    std::fprintf(stdout, "%s\n", answer.json.c_str());
  }
  std::fflush(stdout);
  return answer.ok ? 0 : kExitRejected;
}

// The calls of a session still running. Shared with their answers, which may come after
// the session has given up on them.
struct Pending {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
  int failures = 0;
  std::chrono::steady_clock::time_point last_answer = std::chrono::steady_clock::now();
};

int run_session(invoke_app::Runner& runner, std::chrono::seconds idle_limit) {
  auto pending = std::make_shared<Pending>();
  std::string line;
  int n = 0;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    int index = ++n;
    auto space = line.find(' ');
    framework::InvokeMessage message;
    message.command = line.substr(0, space);
    if (space != std::string::npos && line.find_first_not_of(" \t\r", space) != std::string::npos) {
      nlohmann::ordered_json args;
      if (!parse_args_json(line.substr(space + 1), args)) {
        std::lock_guard lock(pending->mutex);
        std::fprintf(stdout, "error %d %s\n", index, nlohmann::ordered_json("ARGS_JSON is not JSON").dump().c_str());
        std::fflush(stdout);
        ++pending->failures;
        continue;
      }
      message.body = std::move(args);
    }
    {
      std::lock_guard lock(pending->mutex);
      ++pending->count;
    }
    runner.call(std::move(message), [pending, index](invoke_app::Answer a) {
      std::lock_guard lock(pending->mutex);
      std::fprintf(stdout, "%s %d %s\n", a.ok ? "result" : "error", index, answer_json(a).c_str());
      std::fflush(stdout);
      if (!a.ok) ++pending->failures;
      --pending->count;
      pending->last_answer = std::chrono::steady_clock::now();
      pending->changed.notify_all();
    });
  }
  // The end of the input: the calls still running may take as long as they keep
  // answering or writing; silence for the idle limit ends them.
  std::unique_lock lock(pending->mutex);
  for (;;) {
    if (pending->changed.wait_for(lock, kPendingPoll, [&] { return pending->count == 0; })) return 0;
    const auto last = std::max(pending->last_answer, runner.webview()->last_delivery());
    if (std::chrono::steady_clock::now() - last >= idle_limit) break;
  }
  std::fprintf(stderr, "vantrelo-invoke: ending %d calls silent for %lld s at the end of the input\n", pending->count,
               static_cast<long long>(idle_limit.count()));
  return kExitAbandoned;
}

}  // namespace

int main(int argc, char** argv) {
  // A child that closes its standard input must not end us when we write to it.
  std::signal(SIGPIPE, SIG_IGN);
  // Blocked before any thread starts, so that only the watcher takes them.
  const sigset_t terminating = terminating_signals();
  pthread_sigmask(SIG_BLOCK, &terminating, nullptr);
  std::optional<framework::PickedFile> picked;
  if (argc >= 3 && std::string(argv[1]) == "--pick-file") {
    picked = framework::PickedFile{framework::PickedFile::Kind::Path, argv[2]};
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
  } else if (const char* save_as = std::getenv("VANTRELO_INVOKE_SAVE_AS"); save_as && *save_as) {
    picked = framework::PickedFile{framework::PickedFile::Kind::Path, save_as};
  }
  if (argc < 2) return usage();
  auto runner = invoke_app::Runner::create(std::move(picked));
  if (!runner.ok()) {
    std::fprintf(stderr, "vantrelo-invoke: %s\n", runner.error().c_str());
    return kExitUsage;
  }
  watch_terminating_signals((*runner)->child_groups());
  if (std::string(argv[1]) == "--session") {
    std::chrono::seconds idle_limit = kDefaultIdleLimit;
    if (argc == 4 && std::string(argv[2]) == "--idle-limit") {
      char* end = nullptr;
      const long seconds = std::strtol(argv[3], &end, 10);
      if (*argv[3] == '\0' || *end != '\0' || seconds < 0) return usage();
      idle_limit = std::chrono::seconds(seconds);
    } else if (argc != 2) {
      return usage();
    }
    return run_session(**runner, idle_limit);
  }
  return run_one(**runner, argc, argv);
}

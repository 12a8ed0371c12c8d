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
#include <filesystem>
#include <iostream>
#include <functional>
#include <iterator>
#include <span>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/byte_list_text.h"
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

constexpr std::size_t kCopyPiece = std::size_t{1} << 20;

// Hands a raw answer's bytes to `take` piece by piece, from memory or from its file.
bool for_raw_pieces(const invoke_app::Answer& a, const std::function<void(std::span<const std::uint8_t>)>& take) {
  if (!a.file.file) {
    take(a.raw);
    return true;
  }
  std::vector<std::uint8_t> piece(kCopyPiece);
  for (std::uint64_t at = 0; at < a.file.size;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), a.file.size - at));
    auto got = a.file.file->read_at(at, {piece.data(), want});
    if (!got.ok() || *got == 0) {
      std::fprintf(stderr, "vantrelo-invoke: the answer could not be read: %s\n",
                   got.ok() ? "it was cut short" : got.error().c_str());
      return false;
    }
    take({piece.data(), *got});
    at += *got;
  }
  return true;
}

// The answer as session output: its JSON, or a raw answer as the JSON list of its bytes,
// written as it is read.
void write_answer_json(const invoke_app::Answer& a) {
  if (!a.is_raw && !a.is_byte_list) {
    std::fputs(a.json.c_str(), stdout);
    return;
  }
  base::json::ByteListText list;
  std::string text;
  list.open(text);
  for_raw_pieces(a, [&](std::span<const std::uint8_t> piece) {
    for (std::size_t at = 0; at < piece.size(); at += kCopyPiece / 4) {
      list.append(text, piece.subspan(at, std::min(kCopyPiece / 4, piece.size() - at)));
      std::fwrite(text.data(), 1, text.size(), stdout);
      text.clear();
    }
  });
  list.close(text);
  std::fwrite(text.data(), 1, text.size(), stdout);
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
  if (answer.is_byte_list) {
    write_answer_json(answer);
    std::fputc('\n', stdout);
  } else if (answer.ok && answer.is_raw) {
    if (!for_raw_pieces(answer, [](std::span<const std::uint8_t> piece) {
          std::fwrite(piece.data(), 1, piece.size(), stdout);
        })) {
      return kExitRejected;
    }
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

// The lines of a session read from standard input as they come: the command word,
// then the rest of the line handed to the body reader in pieces, so that a line holding
// an archive's bytes is never held whole.
class SessionInput {
 public:
  explicit SessionInput(std::streambuf* in) : in_(in) {}

  // The next line's command (the text up to its first space), blank lines skipped;
  // false at the end of the input. `has_args` tells whether the rest holds more than
  // white space, which is then left for rest_pieces.
  bool next(std::string& command, bool& has_args) {
    for (;;) {
      command.clear();
      int c = 0;
      while ((c = in_->sbumpc()) != EOF && c != '\n' && c != ' ') command.push_back(static_cast<char>(c));
      if (c == EOF && command.empty()) return false;
      ended_ = c != ' ';
      while (!ended_ && is_blank(in_->sgetc())) in_->sbumpc();
      if (!ended_ && (in_->sgetc() == '\n' || in_->sgetc() == EOF)) {
        in_->sbumpc();
        ended_ = true;
      }
      has_args = !ended_;
      if (has_args || command.find_first_not_of(" \t\r") != std::string::npos) return true;
    }
  }
  // The rest of the line, up to its line feed.
  base::json::BodyPieces rest_pieces() {
    return [this](char* buffer, std::size_t capacity) -> base::Result<std::size_t, std::string> {
      std::size_t n = 0;
      while (!ended_ && n < capacity) {
        const int c = in_->sbumpc();
        if (c == EOF || c == '\n') {
          ended_ = true;
        } else {
          buffer[n++] = static_cast<char>(c);
        }
      }
      return n;
    };
  }
  // Drops what a failed reading left of the line.
  void skip_rest() {
    while (!ended_) {
      const int c = in_->sbumpc();
      ended_ = c == EOF || c == '\n';
    }
  }

 private:
  static bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r'; }
  std::streambuf* in_;
  bool ended_ = true;
};

// A session line's arguments are bounded like a window's request body.
constexpr std::uint64_t kMaxSessionArgsBytes = std::uint64_t{512} << 20;

int run_session(invoke_app::Runner& runner, std::chrono::seconds idle_limit) {
  auto pending = std::make_shared<Pending>();
  SessionInput input(std::cin.rdbuf());
  std::string command;
  bool has_args = false;
  int n = 0;
  while (input.next(command, has_args)) {
    int index = ++n;
    framework::InvokeMessage message;
    message.command = command;
    if (has_args) {
      // Read as the window's transport reads a body: long byte lists spooled to files.
      base::json::BodyReading reading;
      reading.max_bytes = kMaxSessionArgsBytes;
      reading.spool_dir = std::filesystem::temp_directory_path();
      auto body = base::json::read_command_body(input.rest_pieces(), reading);
      input.skip_rest();
      if (!body.ok()) {
        std::fprintf(stderr, "vantrelo-invoke: ARGS_JSON is not JSON: %s\n", body.error().text.c_str());
        std::lock_guard lock(pending->mutex);
        std::fprintf(stdout, "error %d %s\n", index, nlohmann::ordered_json("ARGS_JSON is not JSON").dump().c_str());
        std::fflush(stdout);
        ++pending->failures;
        continue;
      }
      message.body = std::move(body->value);
      message.spooled = std::move(body->spooled);
    }
    {
      std::lock_guard lock(pending->mutex);
      ++pending->count;
    }
    runner.call(std::move(message), [pending, index](invoke_app::Answer a) {
      std::lock_guard lock(pending->mutex);
      std::fprintf(stdout, "%s %d ", a.ok ? "result" : "error", index);
      write_answer_json(a);
      std::fputc('\n', stdout);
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
  // Standard input is read through std::cin alone: unsynchronised, it reads in blocks.
  std::ios::sync_with_stdio(false);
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

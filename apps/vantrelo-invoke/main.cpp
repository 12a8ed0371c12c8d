// vantrelo-invoke: runs commands through the real dispatcher without a window.
//
//   vantrelo-invoke [--pick-file PATH] COMMAND [ARGS_JSON] [--body -] [--header K=V ...]
//   vantrelo-invoke [--pick-file PATH] --session   (one "COMMAND ARGS_JSON" call per input line)
//
// A file dialog that a command opens picks PATH (or $VANTRELO_INVOKE_SAVE_AS); without
// either it is cancelled.
//
// Results go to stdout as compact JSON (raw results as bytes); channel messages and
// events go to stderr. A rejected call prints its error JSON and exits 1.
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/command_body.h"
#include "invoke_runner.h"

namespace {

constexpr int kExitRejected = 1;
constexpr int kExitUsage = 2;

int usage() {
  std::fprintf(stderr,
               "usage: vantrelo-invoke [--pick-file PATH] COMMAND [ARGS_JSON] [--body -] [--header K=V ...]\n"
               "       vantrelo-invoke [--pick-file PATH] --session\n");
  return kExitUsage;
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

int run_session(invoke_app::Runner& runner) {
  std::mutex m;
  std::condition_variable cv;
  int pending = 0;
  int failures = 0;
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
        std::lock_guard lock(m);
        std::fprintf(stdout, "error %d %s\n", index, nlohmann::ordered_json("ARGS_JSON is not JSON").dump().c_str());
        std::fflush(stdout);
        ++failures;
        continue;
      }
      message.body = std::move(args);
    }
    {
      std::lock_guard lock(m);
      ++pending;
    }
    runner.call(std::move(message), [&, index](invoke_app::Answer a) {
      std::lock_guard lock(m);
      std::fprintf(stdout, "%s %d %s\n", a.ok ? "result" : "error", index, answer_json(a).c_str());
      std::fflush(stdout);
      if (!a.ok) ++failures;
      --pending;
      cv.notify_all();
    });
  }
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return pending == 0; });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A child that closes its standard input must not end us when we write to it.
  std::signal(SIGPIPE, SIG_IGN);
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
  if (std::string(argv[1]) == "--session") {
    if (argc != 2) return usage();
    return run_session(**runner);
  }
  return run_one(**runner, argc, argv);
}

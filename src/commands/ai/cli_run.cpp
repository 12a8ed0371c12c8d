/*
 * Runs one managed agent program and turns its output into events. run_ai_cli prepares the
 * arguments and environment, spawns the child, then races the work (feeding the input and reading
 * both outputs) against the cancel signal. The three workers share one RunOutcome, and one that
 * fails kills the process group, which ends the pipes the others wait on. Whoever wins the race,
 * the child is waited for before the last event goes out.
 */
#include "commands/ai/cli_run.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include "base/text/utf8.h"
#include "commands/agent_runs/codex_config.h"
#include "commands/agent_runs/codex_secrets.h"
#include "commands/harness/harness_child.h"
#include "commands/harness/install_layout.h"

namespace commands::ai {

namespace asio = boost::asio;
using agent_runs::OutputStream;
using harness::HarnessKind;
using nlohmann::ordered_json;

namespace {

// Errors come back as values and not as exceptions, so a broken pipe or a cancelled wait is an
// ordinary result the caller checks.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

using Wake = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

// Ends when the cancel signal fires; a permit stored before the run began counts.
asio::awaitable<void> wait_for_cancel(std::shared_ptr<CancelSignal> signal) {
  auto executor = co_await asio::this_coro::executor;
  // Room for one wake-up keeps a firing that lands between try_take and async_receive. A second
  // one finds the buffer full and is dropped, which is harmless because the loop looks at the
  // permit itself.
  auto wake = std::make_shared<Wake>(executor, 1);
  // Added before the first try_take; in the other order a firing between the two would wake
  // nobody.
  auto waker = signal->add_waker([wake] { wake->try_send(boost::system::error_code{}); });
  // Takes the waker out on every way out of the coroutine, including when its frame is destroyed
  // while waiting.
  struct Remove {
    std::shared_ptr<CancelSignal> signal;
    std::size_t id;
    ~Remove() { signal->remove_waker(id); }
  } remove{signal, waker};
  // A wake-up is no proof of a permit: another watcher of the same signal may have taken it first,
  // and then this one waits again.
  while (!signal->try_take()) {
    auto [error] = co_await wake->async_receive(kTuple);
    if (error) co_return;  // never on its own: the run's end cancels this wait
  }
}

// Nothing is ever sent on this channel, so only cancellation of the wait ends it.
asio::awaitable<void> wait_forever() {
  auto executor = co_await asio::this_coro::executor;
  Wake never(executor, 0);
  (void)co_await never.async_receive(kTuple);
}

// Writes the input and closes the pipe; the error text when the write failed.
asio::awaitable<std::optional<std::string>> feed_stdin(platform::ChildProcess::Pipe& pipe,
                                                       std::optional<std::string> text) {
  std::optional<std::string> failure;
  if (text && !text->empty()) {
    auto [error, written] = co_await asio::async_write(pipe, asio::buffer(*text), kTuple);
    (void)written;
    if (error) failure = error.message();
  }
  // Closed even without any text: a program that reads its input to the end would otherwise wait
  // for more forever.
  boost::system::error_code ignored;
  pipe.close(ignored);
  co_return failure;
}

// What the three workers report. The flags start as true, so only a reader that gave up early
// marks the run as stopped.
struct RunOutcome {
  std::optional<std::string> write_failure;
  bool out_ended = true;
  bool err_ended = true;
};

}  // namespace

base::Result<HarnessKind, std::string> parse_cli_kind(std::string_view text) {
  if (text == "claude") return HarnessKind::Claude;
  if (text == "codex") return HarnessKind::Codex;
  return base::Err(fmt::format("unknown cli kind: {}", text));
}

// Without a codex home or a readable config the caller's arguments go through unchanged.
std::vector<std::string> cli_arguments(HarnessKind kind, std::vector<std::string> args,
                                       const std::optional<std::filesystem::path>& account_folder) {
  if (kind != HarnessKind::Codex) return args;
  auto home = agent_runs::codex_home(account_folder);
  if (!home) return args;
  auto config = agent_runs::read_codex_config(*home);
  if (!config) return args;
  for (auto& extra : agent_runs::cli_config_overrides(*config)) args.push_back(std::move(extra));
  return args;
}

asio::awaitable<bool> pump_cli_output(platform::ChildProcess::Pipe& pipe, const agent_runs::EventSink& events,
                                      OutputStream which, const agent_runs::ChannelRoom& room) {
  co_return co_await agent_runs::pump_stream_lines(pipe, which, events, room);
}

asio::awaitable<void> run_ai_cli(std::shared_ptr<harness::HarnessState> harness, CliRun run,
                                 agent_runs::EventSink events) {
  using namespace asio::experimental::awaitable_operators;
  auto program = harness::managed_binary(harness->root(), run.kind);
  if (!program) {
    (void)events(agent_runs::CliEvent::error(fmt::format("{} not found", harness::kind_name(run.kind))));
    co_return;
  }
  auto args = cli_arguments(run.kind, std::move(run.args), run.account_folder);
  auto options = harness::harness_child(run.kind, program->string(), std::move(args),
                                        harness::ensure_cwd(harness->root()), run.account_folder);
  // Applied after harness_child has built its environment, so the caller's values are laid over
  // it.
  if (run.env) {
    for (const auto& [name, value] : *run.env) options.env.set(name, value);
  }
  // A tool server's token in the arguments would show in the child's command line.
  if (run.kind == harness::HarnessKind::Codex) agent_runs::move_codex_secrets_to_env(options.args, options.env);
  options.in = platform::Stdio::kPipe;
  options.out = platform::Stdio::kPipe;
  options.err = platform::Stdio::kPipe;
  auto executor = co_await asio::this_coro::executor;
  auto spawned = platform::ChildProcess::spawn(executor, options, harness->groups());
  if (!spawned.ok()) {
    (void)events(agent_runs::CliEvent::error(spawned.error()));
    co_return;
  }
  std::shared_ptr<platform::ChildProcess> child = std::move(*spawned);

  RunOutcome outcome;
  // These lambdas refer to locals and parameters by reference. That holds because they live in
  // this coroutine's frame, which waits below until both sides of the race have ended.
  auto work = [&]() -> asio::awaitable<void> {
    auto write = [&]() -> asio::awaitable<void> {
      outcome.write_failure = co_await feed_stdin(child->stdin_pipe(), std::move(run.stdin_text));
      // The readers end once the group is gone.
      if (outcome.write_failure) child->kill_group();
    };
    auto out = [&]() -> asio::awaitable<void> {
      outcome.out_ended = co_await pump_cli_output(child->stdout_pipe(), events, OutputStream::kStdout, run.room);
      if (!outcome.out_ended) child->kill_group();
    };
    auto err = [&]() -> asio::awaitable<void> {
      outcome.err_ended = co_await pump_cli_output(child->stderr_pipe(), events, OutputStream::kStderr, run.room);
      if (!outcome.err_ended) child->kill_group();
    };
    // `&&` waits for all three and would cancel the others only on an exception. The workers
    // record failures as values instead, so each has to kill the group itself to bring the rest to
    // an end.
    co_await (write() && out() && err());
  };
  // Must not finish without a cancel: the race ends with the first side to complete, so returning
  // early would kill a healthy run.
  auto cancelled = [&]() -> asio::awaitable<void> {
    if (run.cancel) {
      co_await wait_for_cancel(run.cancel);
    } else {
      co_await wait_forever();
    }
  };
  // The losing side is cancelled and has ended before this resumes. Both sides yield nothing, so
  // the index alone tells the winner: 0 for the work, 1 for the cancel.
  auto which = co_await (work() || cancelled());

  bool stopped = which.index() == 1 || !outcome.out_ended || !outcome.err_ended || outcome.write_failure;
  // Has to come before the wait: after a cancel the child may still be running, and waiting for it
  // could take as long as the program likes.
  if (stopped) child->kill_group();
  auto status = co_await child->wait();
  // A failed write is reported in place of the exit. If the cancel won (index 1), the run ends
  // with an exit event even when a write had failed too.
  if (which.index() == 0 && outcome.write_failure) {
    (void)events(agent_runs::CliEvent::error(*outcome.write_failure));
    co_return;
  }
  // Stays empty when the wait itself failed; the exit event is still sent, so the page sees the
  // run end.
  std::optional<int> code;
  if (status.ok()) code = agent_runs::reported_exit_code(*status, stopped);
  (void)events(agent_runs::CliEvent::exit(code));
}

ordered_json detect_ai_cli(const std::filesystem::path& harness_root, HarnessKind kind) {
  auto program = harness::managed_binary(harness_root, kind);
  ordered_json answer;
  answer["installed"] = program.has_value();
  // The path is made valid UTF-8 first, as serializing a JSON string with other bytes throws. It
  // is null when the program isn't installed.
  answer["path"] = program ? ordered_json(base::text::lossy_utf8(program->string())) : ordered_json(nullptr);
  answer["loggedIn"] = nullptr;
  return answer;
}

}  // namespace commands::ai

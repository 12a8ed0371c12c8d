/*
 * Runs a sign-in as a child with three pipes, and a sign-out as a captured run. A started sign-in
 * is kept in the state under its account key as a SignInHandle, and two detached coroutines share
 * it: one writes submitted codes to the child, the other relays its output and reports its exit.
 * Submitting and stopping reach the child only through that stored handle. Both coroutines hold
 * the handle by shared pointer, so it outlives its removal from the state.
 */
#include "commands/harness/sign_in.h"

#include <deque>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include "base/text/unicode_space.h"
#include "base/text/utf8.h"
#include "commands/harness/harness_child.h"
#include "commands/harness/harness_events.h"
#include "commands/harness/harness_log.h"
#include "commands/harness/install_layout.h"
#include "commands/harness/login_text.h"
#include "platform/processes/line_reader.h"
#include "platform/processes/run_captured.h"

namespace commands::harness {

namespace asio = boost::asio;
using nlohmann::ordered_json;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// Both streams feed one relay on one strand: standard output goes out as it comes,
// standard error is held until standard output has ended.
struct Relay {
  EventSink events;
  bool url_sent = false;
  bool out_done = false;
  bool stopped = false;  // an event could not be sent
  std::deque<std::string> held;

  // The first refused event sets `stopped` for good: later lines are dropped without asking the
  // sink again, and both relay loops end on the same flag.
  void send_line(const std::string& text) {
    if (!stopped && !events(LoginEvent::line(text))) stopped = true;
  }
  // `out_done` changes and the held lines go out without a suspension between them. On the shared
  // strand relay_stderr therefore can't slip a newer line in front of the held ones.
  void finish_out() {
    out_done = true;
    while (!held.empty() && !stopped) {
      send_line(held.front());
      held.pop_front();
    }
  }
};

// Escapes are stripped before trimming, so a line made only of colour codes and spaces becomes
// nullopt and is skipped. The text is copied in the same expression, while the result of
// strip_ansi is still alive.
std::optional<std::string> cleaned(std::string_view raw) {
  auto text = std::string(base::text::trim_white_space(strip_ansi(raw)));
  if (text.empty()) return std::nullopt;
  return text;
}

asio::awaitable<void> relay_stdout(platform::ChildProcess::Pipe& pipe, Relay& relay) {
  platform::LineReader reader(pipe);
  while (!relay.stopped) {
    auto line = co_await reader.next();
    // Anything but a complete, valid UTF-8 line ends the loop, and finish_out below still runs, so
    // held error lines are released.
    if (line.kind != platform::LineRead::Kind::kLine || !base::text::is_valid_utf8(line.text)) break;
    // The address is looked for in the raw line, and only until one has been found. That line goes
    // out as the url event alone; a later line repeating the address is sent as ordinary text.
    if (!relay.url_sent) {
      if (auto url = extract_login_url(line.text)) {
        relay.url_sent = true;
        if (!relay.events(LoginEvent::url(*url))) relay.stopped = true;
        continue;
      }
    }
    if (auto text = cleaned(line.text)) relay.send_line(*text);
  }
  relay.finish_out();
}

asio::awaitable<void> relay_stderr(platform::ChildProcess::Pipe& pipe, Relay& relay) {
  platform::LineReader reader(pipe);
  while (!relay.stopped) {
    auto line = co_await reader.next();
    if (line.kind != platform::LineRead::Kind::kLine || !base::text::is_valid_utf8(line.text)) break;
    auto text = cleaned(line.text);
    if (!text) continue;
    if (relay.out_done) {
      relay.send_line(*text);
    } else if (relay.held.size() < kMaxHeldErrorLines) {
      relay.held.push_back(std::move(*text));
    }
  }
}

asio::awaitable<void> watch_sign_in(std::shared_ptr<SignInHandle> handle, EventSink events, HarnessKind kind) {
  using namespace asio::experimental::awaitable_operators;
  auto& child = *handle->child;
  Relay relay;
  relay.events = std::move(events);
  // The coroutine refers to `relay` and `child` in this frame, which is sound because it is
  // awaited here and never detached. `&&` completes once both streams have been relayed.
  auto output = [&]() -> asio::awaitable<void> {
    co_await (relay_stdout(child.stdout_pipe(), relay) && relay_stderr(child.stderr_pipe(), relay));
  };
  // `||` ends with whichever side finishes first and cancels the other. Index 0 means the output
  // ended by itself, index 1 that a stop notice came.
  auto outcome = co_await (output() || handle->stop.async_receive(kTuple));
  // Stays empty when the sign-in was stopped or waiting for the child failed, so the exit event
  // then carries no code.
  std::optional<int> code;
  if (outcome.index() == 0) {
    auto status = co_await child.wait();
    if (status.ok()) code = status->code;
  } else {
    // The wait after the kill reaps the child, so the exit event follows the child's end on this
    // path too.
    child.kill_group();
    (void)co_await child.wait();
  }
  // Sent whatever `relay.stopped` says, as it goes straight to the sink and not through send_line.
  relay.events(LoginEvent::exit(code));
  harness_log().info("[harness] sign-in ended kind={}", kind_display(kind));
}

// Writes codes one at a time, in the order they were queued, until the queue is closed or a write
// fails.
asio::awaitable<void> forward_codes(std::shared_ptr<SignInHandle> handle) {
  auto& pipe = handle->child->stdin_pipe();
  for (;;) {
    auto [error, code] = co_await handle->lines.async_receive(kTuple);
    if (error) break;
    // submit_harness_login_code trims the code, so the line end is added here: "abc" reaches the
    // child as "abc\n". `code` lives until the write completes, which asio::buffer needs because
    // it doesn't copy.
    code.push_back('\n');
    auto [write_error, written] = co_await asio::async_write(pipe, asio::buffer(code), kTuple);
    (void)written;
    if (write_error) break;
  }
  // Later codes fail with "has stopped"; the child sees the end of its input.
  handle->lines.close();
  // The overload taking an error code keeps a failed close from throwing out of a detached
  // coroutine.
  boost::system::error_code ignored;
  pipe.close(ignored);
}

// Wakes the watcher, kills the group and ends the code queue without waiting for any of it.
// Reaping stays with watch_sign_in. The stop channel holds one notice, so a repeated try_send on a
// full channel just returns false.
void stop_handle(const std::shared_ptr<SignInHandle>& handle) {
  if (!handle) return;
  handle->stop.try_send(boost::system::error_code{});
  handle->child->kill_group();
  handle->lines.close();
}

struct ChildTarget {
  AccountKey key;
  platform::SpawnOptions options;
};

// What a sign-in and a sign-out share before their child starts: the account's
// folder, the installed program, and no other sign-in running for the account.
base::Result<ChildTarget, std::string> prepare_child(HarnessState& state, HarnessKind kind,
                                                     const std::optional<std::string>& account,
                                                     std::vector<std::string> args) {
  TRY_ASSIGN(auto folder, account_dir(state, kind, account));
  auto program = managed_binary(state.root(), kind);
  if (!program) return base::Err(fmt::format("{} is not installed", kind_name(kind)));
  auto key = account_key(kind, account);
  // Comes after the checks, so a bad account or a missing program leaves a running sign-in alone.
  stop_login(state, key);
  return ChildTarget{key, harness_child(kind, program->string(), std::move(args), ensure_cwd(state.root()), folder)};
}

}  // namespace

std::vector<std::string> login_args(HarnessKind kind) {
  if (kind == HarnessKind::Claude) return {"auth", "login", "--claudeai"};
  return {"login"};
}

std::vector<std::string> logout_args(HarnessKind kind) {
  if (kind == HarnessKind::Claude) return {"auth", "logout"};
  return {"logout"};
}

asio::awaitable<base::Result<void, std::string>> start_harness_login(std::shared_ptr<HarnessState> state,
                                                                   HarnessKind kind,
                                                                   std::optional<std::string> account,
                                                                   EventSink events) {
  auto target = prepare_child(*state, kind, account, login_args(kind));
  if (!target.ok()) co_return base::Err(target.error());
  auto [key, options] = std::move(*target);
  // Input carries the codes, and the two outputs feed the relay.
  options.in = platform::Stdio::kPipe;
  options.out = platform::Stdio::kPipe;
  options.err = platform::Stdio::kPipe;
  // The child's pipes and both coroutines run on this one strand, which is why Relay needs no
  // lock.
  auto strand = asio::make_strand(state->io());
  auto spawned = platform::ChildProcess::spawn(strand, options, state->groups());
  if (!spawned.ok()) co_return base::Err(fmt::format("could not start {} sign-in: {}", kind_name(kind), spawned.error()));
  std::shared_ptr<platform::ChildProcess> child = std::move(*spawned);
  if (!child->stdin_pipe().is_open()) co_return base::Err(std::string("sign-in stdin was unavailable"));

  // put_login below hands back the handle it replaces, and stop_handle ignores a null one.
  // prepare_child has already stopped an earlier sign-in, so this covers one entered since then.
  auto handle = std::make_shared<SignInHandle>(state->io(), child);
  // Two sign-ins for one key at once would fight over the same account folder.
  stop_handle(state->put_login(key, handle));
  // Both coroutines are detached, so success here means only that the child started. How the
  // sign-in ended arrives later as the exit event.
  asio::co_spawn(strand, forward_codes(handle), asio::detached);
  asio::co_spawn(strand, watch_sign_in(handle, std::move(events), kind), asio::detached);
  co_return base::Ok();
}

base::Result<void, std::string> submit_harness_login_code(HarnessState& state, HarnessKind kind,
                                                          const std::optional<std::string>& account,
                                                          std::string_view code) {
  auto handle = state.find_login(account_key(kind, account));
  if (!handle) return base::Err(fmt::format("no {} sign-in is running", kind_name(kind)));
  // try_send doesn't wait: it returns false when the queue is closed or already holds
  // kMaxQueuedCodes entries. Success means the code is queued, not that the child has read it. A
  // blank code goes out as a bare line end.
  if (!handle->lines.try_send(boost::system::error_code{}, std::string(base::text::trim_white_space(code)))) {
    return base::Err(fmt::format("the {} sign-in has stopped", kind_name(kind)));
  }
  return base::Ok();
}

// The handle is taken out of the state first, so a second stop for the same key finds nothing, and
// a code submitted afterwards is told that no sign-in is running.
void stop_login(HarnessState& state, const AccountKey& key) { stop_handle(state.take_login(key)); }

void cancel_harness_login(HarnessState& state, HarnessKind kind, const std::optional<std::string>& account) {
  stop_login(state, account_key(kind, account));
}

asio::awaitable<base::Result<void, std::string>> logout_harness(std::shared_ptr<HarnessState> state,
                                                              HarnessKind kind,
                                                              std::optional<std::string> account) {
  // Also stops a sign-in still running for this account, so the two don't work on one account
  // folder together.
  auto target = prepare_child(*state, kind, account, logout_args(kind));
  if (!target.ok()) co_return base::Err(target.error());
  auto [key, options] = std::move(*target);
  platform::CaptureOptions capture;
  // A sign-out that hangs is left to end by itself, and reaped when it does.
  capture.on_timeout = platform::OnTimeout::kLeaveRunning;
  auto run = co_await platform::run_captured(std::move(options), state->groups(), capture);
  // Done before the result is looked at: a sign-out that timed out is still running and may yet
  // succeed, so what was remembered can't be relied on in any case.
  state->forget_sign_in(key);
  if (!run.ok()) {
    if (run.error().kind == platform::CaptureError::Kind::kTimedOut) {
      co_return base::Err(fmt::format("{} sign-out did not answer", kind_name(kind)));
    }
    co_return base::Err(fmt::format("could not start {} sign-out: {}", kind_name(kind), run.error().message));
  }
  co_return base::Ok();
}

}  // namespace commands::harness

#include "commands/agent/session_runtime.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "commands/agent/agent_log.h"

namespace commands::agent {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// The readers' end: a flag read on the strand, since a notice taken by a wait that
// lost its race is gone, and the wake-up for a waiting watcher.
struct OutputsDone {
  explicit OutputsDone(const asio::any_io_executor& executor) : notice(executor, 1) {}
  bool ended = false;
  asio::experimental::concurrent_channel<void(boost::system::error_code)> notice;
};

void close_pipe(platform::ChildProcess::Pipe& pipe) {
  boost::system::error_code ignored;
  pipe.close(ignored);
}

// Both readers side by side; `done` gets one notice when both have ended.
asio::awaitable<void> read_outputs(std::shared_ptr<agent_runs::AgentSession> session, EventSink events,
                                   agent_runs::ChannelRoom room, std::shared_ptr<OutputsDone> done) {
  using namespace asio::experimental::awaitable_operators;
  auto& child = *session->child;
  try {
    co_await (pump_lines(child.stdout_pipe(), agent_runs::OutputStream::kStdout, events, room) &&
              pump_lines(child.stderr_pipe(), agent_runs::OutputStream::kStderr, events, room));
  } catch (...) {
    // A failed reader counts as ended.
  }
  done->ended = true;
  done->notice.try_send(boost::system::error_code{});
}

}  // namespace

asio::awaitable<bool> pump_lines(platform::ChildProcess::Pipe& pipe, agent_runs::OutputStream which,
                                 const EventSink& events, const agent_runs::ChannelRoom& room) {
  co_return co_await agent_runs::pump_stream_lines(pipe, which, events, room);
}

asio::awaitable<void> forward_stdin(std::shared_ptr<agent_runs::AgentSession> session, EventSink events) {
  auto& pipe = session->child->stdin_pipe();
  for (;;) {
    auto line = co_await session->input.pop();
    if (!line) break;
    line->push_back('\n');
    auto [error, written] = co_await asio::async_write(pipe, asio::buffer(*line), kTuple);
    (void)written;
    if (error) {
      (void)events(AgentEvent::error(kDeliveryFailure));
      break;
    }
  }
  session->input.receiver_gone();
  close_pipe(pipe);
}

asio::awaitable<void> watch_session(std::shared_ptr<agent_runs::AgentSession> session, WatchTarget target,
                                    EventSink events) {
  using namespace asio::experimental::awaitable_operators;
  auto executor = co_await asio::this_coro::executor;
  auto& child = *session->child;
  auto output_done = std::make_shared<OutputsDone>(executor);
  asio::co_spawn(executor, read_outputs(session, events, target.room, output_done), asio::detached);

  auto outputs_ended = [&]() -> asio::awaitable<void> {
    while (!output_done->ended) {
      auto [error] = co_await output_done->notice.async_receive(kTuple);
      if (error) co_return;  // this wait lost its race
    }
  };
  auto stopped = [&]() -> asio::awaitable<void> { (void)co_await session->stop.async_receive(kTuple); };
  auto exited = [&]() -> asio::awaitable<void> { co_await child.exited(); };
  auto first = co_await (outputs_ended() || exited() || stopped());

  bool stop = first.index() == 2 || session->stopped;
  if (first.index() == 1 && !stop) {
    // The child is gone; give what it wrote last a moment to arrive.
    asio::steady_timer grace(executor, kExitDrainGrace);
    auto drained = co_await (outputs_ended() || grace.async_wait(asio::use_awaitable) || stopped());
    if (drained.index() == 2) stop = true;
    // A descendant still holds the pipes: the child is unreaped, so its group can
    // still be ended without hitting a reused id; the child's own code stands.
    if (drained.index() == 1) child.kill_group();
  }
  std::optional<int> code;
  if (stop) {
    child.kill_group();
    (void)co_await child.wait();
  } else {
    auto status = co_await child.wait();
    if (status.ok()) code = agent_runs::reported_exit_code(*status, session->stopped);
  }
  // Readers still running (a descendant holds the pipes, or a stop) end here.
  close_pipe(child.stdout_pipe());
  close_pipe(child.stderr_pipe());
  // The entry and the id's folder go before the "exit" event, so a page that starts
  // the id again on that event finds it free. The folder is removed under a
  // reservation of the id, so a start of the same id cannot be under way meanwhile.
  target.table->remove_generation(target.session_id, session->generation);
  session->input.close();
  if (!target.workspace && target.table->reserve(target.session_id)) {
    std::error_code ignored;
    fs::remove_all(target.table->sessions_dir() / target.session_id, ignored);
    target.table->release(target.session_id);
  }
  (void)events(AgentEvent::exit(code));
  agent_log().info("[agent] harness session ended session={}", target.session_id);
}

void run_session(const asio::any_io_executor& strand, std::shared_ptr<agent_runs::AgentSession> session,
                 WatchTarget target, EventSink events) {
  asio::co_spawn(strand, forward_stdin(session, events), asio::detached);
  asio::co_spawn(strand, watch_session(std::move(session), std::move(target), std::move(events)), asio::detached);
}

}  // namespace commands::agent

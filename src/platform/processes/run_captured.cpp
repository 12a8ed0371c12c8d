/*
 * Runs a child with both outputs piped and races collecting them against a timer. run_captured
 * owns the child, while collect reads both pipes to their end and only then waits for the exit.
 * Failures travel as values through both, so a failed read also wins the race and is returned as a
 * result.
 */
#include "platform/processes/run_captured.h"

#include <vector>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/processes/line_reader.h"

namespace platform {

namespace asio = boost::asio;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// Reads the stream to its end; the error's description when reading fails.
asio::awaitable<std::optional<std::string>> read_all(ChildProcess::Pipe& pipe, std::string& out, std::size_t max) {
  std::vector<char> buffer(kLineReadBufferBytes);
  for (;;) {
    auto [error, n] = co_await pipe.async_read_some(asio::buffer(buffer), kTuple);
    // Reading goes on past the limit, or the child would block on a full pipe. With a limit of 10
    // and 8 bytes kept, a chunk of 5 adds only 2.
    if (n > 0 && out.size() < max) out.append(buffer.data(), std::min(n, max - out.size()));
    if (error == asio::error::eof) co_return std::nullopt;
    if (error) co_return error.message();
  }
}

// A pipe ends only when every holder of its write end has closed it, so a descendant that keeps it
// open delays the result even after the child has exited. An error on one output is a returned
// value and does not cancel the read of the other.
asio::awaitable<base::Result<CapturedRun, CaptureError>> collect(ChildProcess& child, std::size_t max) {
  using namespace asio::experimental::awaitable_operators;
  CapturedRun run;
  auto [out_error, err_error] =
      co_await (read_all(child.stdout_pipe(), run.out, max) && read_all(child.stderr_pipe(), run.err, max));
  if (out_error) co_return base::Err(CaptureError{CaptureError::Kind::kRead, *out_error});
  if (err_error) co_return base::Err(CaptureError{CaptureError::Kind::kRead, *err_error});
  auto status = co_await child.wait();
  if (!status.ok()) co_return base::Err(CaptureError{CaptureError::Kind::kRead, status.error()});
  run.status = *status;
  co_return run;
}

}  // namespace

asio::awaitable<base::Result<CapturedRun, CaptureError>> run_captured(SpawnOptions options,
                                                                      std::shared_ptr<ProcessGroups> groups,
                                                                      CaptureOptions capture) {
  using namespace asio::experimental::awaitable_operators;
  auto executor = co_await asio::this_coro::executor;
  options.in = Stdio::kNull;
  options.out = Stdio::kPipe;
  options.err = Stdio::kPipe;
  auto spawned = ChildProcess::spawn(executor, options, std::move(groups));
  if (!spawned.ok()) co_return base::Err(CaptureError{CaptureError::Kind::kSpawn, spawned.error()});
  std::unique_ptr<ChildProcess> child = std::move(*spawned);

  asio::steady_timer timer(executor, capture.timeout);
  // The first to finish cancels the other, and this resumes only when both have stopped, so
  // collect no longer uses the child below. Index 0 means collect came first, with a result or an
  // error.
  auto outcome = co_await (collect(*child, capture.max_bytes) || timer.async_wait(kTuple));
  if (outcome.index() == 0) co_return std::move(std::get<0>(outcome));

  if (capture.on_timeout == OnTimeout::kKill) {
    child->kill_group();
    // SIGKILL cannot be ignored: the exit follows at once.
    (void)co_await child->wait();
  }
  // A child left running is reaped in the background when its handle goes.
  co_return base::Err(CaptureError{CaptureError::Kind::kTimedOut, {}});
}

}  // namespace platform

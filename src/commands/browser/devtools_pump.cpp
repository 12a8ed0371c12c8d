// Three loops share the session's strand: the socket reader, the writer of queued
// messages (which also watches the close signal) and the wait for the browser's exit.
// Whichever ends first gives the reason; the others are cancelled. The exit is
// noticed on a pidfd without reaping, so the browser's whole process group is killed
// while its leader's id still names it, and only then reaped.
#include "commands/browser/devtools_pump.h"

#include <poll.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/error.hpp>

#include <thread>

namespace commands::browser {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::chrono::milliseconds kReapPoll{20};

bool has_exited(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

class Pump : public std::enable_shared_from_this<Pump> {
 public:
  explicit Pump(PumpParts parts)
      : parts_(std::move(parts)), exit_(parts_.session->strand(), parts_.exit_fd), timer_(parts_.session->strand()) {}

  void start() {
    auto self = shared_from_this();
    auto& strand = parts_.session->strand();
    asio::co_spawn(strand, [self]() { return self->read_loop(); }, asio::detached);
    asio::co_spawn(strand, [self]() { return self->write_loop(); }, asio::detached);
    asio::co_spawn(strand, [self]() { return self->exit_loop(); }, asio::detached);
  }

 private:
  bool send(const nlohmann::ordered_json& event) {
    try {
      return parts_.on_event && parts_.on_event(event);
    } catch (...) {
      return false;
    }
  }

  asio::awaitable<void> read_loop() {
    for (;;) {
      boost::beast::flat_buffer buffer;
      auto [ec, n] = co_await parts_.socket->async_read(buffer, kTuple);
      (void)n;
      if (ended_) co_return;
      if (ec == websocket::error::closed) co_return finish("browser closed the devtools socket");
      if (ec == asio::error::eof) co_return finish("websocket ended");
      if (ec) {
        send(error_event("websocket error: " + ec.message()));
        co_return finish("websocket error");
      }
      if (!parts_.socket->got_text()) continue;
      if (!send(message_event(boost::beast::buffers_to_string(buffer.data())))) co_return finish("renderer channel closed");
    }
  }

  asio::awaitable<void> write_loop() {
    auto& session = *parts_.session;
    for (;;) {
      if (ended_) co_return;
      if (session.close_raised()) co_return finish("closed");
      auto queued = session.take_queued();
      if (queued.empty()) {
        // No suspension between the look at the queue and the wait: a poke posted to
        // the strand lands either before the look or on the waiting timer.
        session.wake().expires_at(asio::steady_timer::time_point::max());
        co_await session.wake().async_wait(kTuple);
        continue;
      }
      for (auto& text : queued) {
        parts_.socket->text(true);
        auto [ec, n] = co_await parts_.socket->async_write(asio::buffer(text), kTuple);
        (void)n;
        if (ended_) co_return;
        if (ec) {
          send(error_event("websocket send failed: " + ec.message()));
          co_return finish("websocket send failed");
        }
      }
    }
  }

  asio::awaitable<void> exit_loop() {
    auto [ec] = co_await exit_.async_wait(asio::posix::stream_descriptor::wait_read, kTuple);
    if (ended_ || ec) co_return;
    // Exited but not reaped: the group id is still ours to kill.
    parts_.child->kill_group();
    auto status = co_await parts_.child->wait();
    if (!status.ok()) co_return finish("browser exited");
    co_return finish("browser exited with code " + std::to_string(exit_code_of(*status)));
  }

  void finish(std::string reason) {
    if (ended_) return;
    ended_ = true;
    parts_.session->mark_pump_ended();
    boost::system::error_code ignored;
    boost::beast::get_lowest_layer(*parts_.socket).cancel(ignored);
    boost::beast::get_lowest_layer(*parts_.socket).close(ignored);
    parts_.session->wake().cancel();
    exit_.cancel(ignored);
    auto self = shared_from_this();
    asio::co_spawn(parts_.session->strand(), [self, reason = std::move(reason)]() { return self->end(reason); },
                   asio::detached);
  }

  asio::awaitable<void> end(std::string reason) {
    parts_.child->kill_group();
    const auto deadline = std::chrono::steady_clock::now() + EXIT_WAIT_LIMIT;
    while (!has_exited(exit_.native_handle()) && std::chrono::steady_clock::now() < deadline) {
      timer_.expires_after(kReapPoll);
      co_await timer_.async_wait(kTuple);
    }
    if (has_exited(exit_.native_handle())) (void)co_await parts_.child->wait();
    parts_.sessions->remove(parts_.id);
    send(closed_event(reason));
    // Deleting may have to wait for the dying browser to let go of its files.
    std::thread([profile = parts_.profile, sessions = parts_.sessions] {
      for (int attempt = 0; attempt < PROFILE_REMOVE_ATTEMPTS; ++attempt) {
        std::error_code ec;
        std::filesystem::remove_all(profile, ec);
        if (!ec || !std::filesystem::exists(profile, ec)) break;
        std::this_thread::sleep_for(PROFILE_REMOVE_RETRY_DELAY);
      }
      sessions->session_finished();
    }).detach();
  }

  PumpParts parts_;
  asio::posix::stream_descriptor exit_;
  asio::steady_timer timer_;
  bool ended_ = false;
};

}  // namespace

void start_devtools_pump(PumpParts parts) {
  auto pump = std::make_shared<Pump>(std::move(parts));
  pump->start();
}

nlohmann::ordered_json message_event(std::string data) {
  nlohmann::ordered_json e;
  e["type"] = "message";
  e["data"] = std::move(data);
  return e;
}

nlohmann::ordered_json error_event(std::string message) {
  nlohmann::ordered_json e;
  e["type"] = "error";
  e["message"] = std::move(message);
  return e;
}

nlohmann::ordered_json closed_event(std::string reason) {
  nlohmann::ordered_json e;
  e["type"] = "closed";
  e["reason"] = std::move(reason);
  return e;
}

int exit_code_of(const platform::ExitStatus& status) {
  if (status.code) return *status.code;
  if (status.signal) return 128 + *status.signal;
  return -1;
}

}  // namespace commands::browser

// The provider proxy against an upstream that misbehaves on loopback: a reset in the
// middle of the body, a stall, one huge piece, a body that never ends, no answer at
// all, no connection. Each ends with one clear closing event (done, or an error naming
// the cause) and frees its slot; a cancel ends a stalled or endless exchange at once;
// a page that falls behind holds the body back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/ai/ai_state.h"
#include "commands/ai/proxy_exchange.h"
#include "commands/ai/recording_sink.h"

namespace {

using namespace commands::ai;
using nlohmann::ordered_json;
using testing_ai::RecordingSink;

constexpr std::chrono::seconds kWait{20};
// Every byte becomes a JSON number in a chunk event, so a larger piece mostly
// measures that form (32 MiB took a minute under the sanitizers).
constexpr std::size_t kHugePiece = 2u << 20;

enum class Misbehaviour { ResetMidBody, Stall, HugePiece, Endless, Normal };

// Answers one request on 127.0.0.1 the chosen wrong way.
class BadUpstream {
 public:
  explicit BadUpstream(Misbehaviour how) : how_(how) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~BadUpstream() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Waits until the endless body finds its connection full.
  bool wait_until_stalled(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return stalled_; });
  }

 private:
  bool send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // As send_all, without blocking: while the connection takes nothing (the proxy
  // reads nothing) the upstream counts as stalled.
  bool send_watching(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size() && !stopping_) {
      ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) return false;
      if (errno == EINTR) continue;
      set_stalled(true);
      pollfd room{fd, POLLOUT, 0};
      // A bounded wait, so that the upstream's end is noticed.
      while (!stopping_ && ::poll(&room, 1, 50) == 0) {
      }
      set_stalled(false);
    }
    return sent == bytes.size();
  }
  void set_stalled(bool now) {
    {
      std::lock_guard lock(mutex_);
      stalled_ = now;
    }
    changed_.notify_all();
  }

  void serve() {
    int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    char buffer[4096];
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    switch (how_) {
      case Misbehaviour::ResetMidBody: {
        send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial body");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        linger reset{1, 0};  // close with RST instead of FIN
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        break;
      }
      case Misbehaviour::Stall:
        send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\n");
        while (!stopping_ && ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) != 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        break;
      case Misbehaviour::HugePiece: {
        std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kHugePiece) + "\r\n\r\n";
        send_all(fd, head + std::string(kHugePiece, 'x'));
        break;
      }
      case Misbehaviour::Normal:
        send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        break;
      case Misbehaviour::Endless: {
        send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        std::string piece = "400\r\n" + std::string(0x400, 'y') + "\r\n";
        while (!stopping_ && send_watching(fd, piece)) {
        }
        break;
      }
    }
    ::close(fd);
  }

  Misbehaviour how_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stalled_ = false;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Takes connections and never answers: the kernel completes them into the listen queue,
// which nobody accepts from.
class SilentUpstream {
 public:
  explicit SilentUpstream(int backlog) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, backlog);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~SilentUpstream() { ::close(listener_); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::uint16_t port() const { return port_; }
  // Waits until the listen queue is full, so that the next connection's opening packets
  // are dropped. For a listening socket the kernel reports the queue's length and bound
  // in tcpi_unacked and tcpi_sacked; it is full once the length passes the bound.
  bool wait_until_full(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      tcp_info info{};
      socklen_t size = sizeof info;
      if (::getsockopt(listener_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
      if (info.tcpi_unacked > info.tcpi_sacked) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
};

// One short limit each, so that a stalled exchange ends within the test by the limit
// under test; the others are long, so that a loaded machine cannot reach them first.
constexpr ProxyTimeouts kConnectLimit{std::chrono::milliseconds(150), kWait, kWait};
constexpr ProxyTimeouts kHeadLimit{kWait, std::chrono::milliseconds(300), kWait};
constexpr ProxyTimeouts kIdleLimit{kWait, kWait, std::chrono::milliseconds(300)};

// A sink that can play a page that has fallen behind: while it has no room, the
// exchange must wait, and it goes on when the page calls back.
class GatedSink final : public EventSink {
 public:
  bool send(const ordered_json& event) override {
    const bool taken = inner.send(event);
    {
      std::lock_guard lock(mutex_);
      ++sent_;
    }
    changed_.notify_all();
    return taken;
  }
  bool has_room() override { return room_; }
  void when_room(std::function<void()> resume) override {
    std::unique_lock lock(mutex_);
    if (room_) {
      lock.unlock();
      return resume();
    }
    waiting_ = std::move(resume);
    changed_.notify_all();
  }
  void close_room() { room_ = false; }
  void open_room() {
    std::function<void()> resume;
    {
      std::lock_guard lock(mutex_);
      room_ = true;
      resume = std::exchange(waiting_, nullptr);
    }
    if (resume) resume();
  }
  // Waits until the exchange has asked to be called back when there is room.
  bool wait_until_asked(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return static_cast<bool>(waiting_); });
  }
  // Waits until more than `count` events have been sent.
  bool wait_for_more_than(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return sent_ > count; });
  }
  RecordingSink inner;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> room_{true};
  std::function<void()> waiting_;
  std::size_t sent_ = 0;
};

// Ends an exchange running on its own thread however a test leaves, so that a failed
// assertion cannot leave the thread joinable.
struct ExchangeThread {
  AiState& state;
  std::string cancel_id;
  std::thread thread;
  ~ExchangeThread() {
    if (!thread.joinable()) return;
    cancel_ai_request(state, cancel_id);
    thread.join();
  }
};

class AiUpstreamFaults : public ::testing::Test {
 protected:
  ProxyRequest request_to(const BadUpstream& upstream, std::string cancel = "") {
    ProxyRequest request;
    request.provider = "openai";
    request.path = "/v1/chat/completions";
    request.method = "POST";
    request.upstream = upstream.base();
    const std::string body = R"({"stream":true})";
    request.body.assign(body.begin(), body.end());
    if (!cancel.empty()) request.cancel = cancel;
    return request;
  }
  SecretReader reader() {
    return [](std::string_view) -> base::Result<std::optional<std::string>, std::string> {
      return std::optional<std::string>("sk-test");
    };
  }
  static std::size_t body_bytes(const std::vector<ordered_json>& events) {
    std::size_t n = 0;
    for (const auto& event : events)
      if (event["type"] == "chunk") n += event["bytes"].size();
    return n;
  }
  static int closing_events(const std::vector<ordered_json>& events) {
    int n = 0;
    for (const auto& event : events)
      if (event["type"] == "done" || event["type"] == "error") ++n;
    return n;
  }

  AiState state_;
};


TEST_F(AiUpstreamFaults, AResetMidBodyEndsWithAnError) {
  BadUpstream upstream(Misbehaviour::ResetMidBody);
  RecordingSink sink;
  run_proxy_exchange(request_to(upstream), state_, reader(), sink);
  auto events = sink.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front()["type"], "status");
  EXPECT_EQ(events.back()["type"], "error") << events.back().dump();
  EXPECT_EQ(closing_events(events), 1);
}

TEST_F(AiUpstreamFaults, OneHugePieceArrivesWhole) {
  BadUpstream upstream(Misbehaviour::HugePiece);
  RecordingSink sink;
  run_proxy_exchange(request_to(upstream), state_, reader(), sink);
  auto events = sink.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["type"], "done");
  EXPECT_EQ(body_bytes(events), kHugePiece);
  EXPECT_EQ(closing_events(events), 1);
}

// A stall ends at the idle limit and an endless body never: a cancel ends both at once.
TEST_F(AiUpstreamFaults, ACancelEndsAStallAndAnEndlessBody) {
  for (auto how : {Misbehaviour::Stall, Misbehaviour::Endless}) {
    SCOPED_TRACE(how == Misbehaviour::Stall ? "stall" : "endless");
    BadUpstream upstream(how);
    RecordingSink sink;
    std::string id = how == Misbehaviour::Stall ? "stalled" : "endless";
    std::thread proxy([&] { run_proxy_exchange(request_to(upstream, id), state_, reader(), sink); });
    EXPECT_TRUE(sink.wait_for([](const ordered_json& e) { return e["type"] == "chunk"; }, kWait));
    auto asked = std::chrono::steady_clock::now();
    cancel_ai_request(state_, id);
    proxy.join();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    auto events = sink.events();
    EXPECT_EQ(events.back().dump(), R"({"type":"error","message":"request aborted"})");
    EXPECT_EQ(closing_events(events), 1);
    std::printf("%s: cancel took %.3f s after %zu body bytes\n", id.c_str(), took, body_bytes(events));
  }
}

// Stalled upstreams used to keep every exchange slot, and every later request was
// refused until the program restarted. Each stalled exchange ends at its limit with an
// error (those past the provider's slots wait in its queue meanwhile), its slot frees,
// and a normal request is answered.
TEST_F(AiUpstreamFaults, FortyStalledUpstreamsThenANormalRequestAnswers) {
  constexpr int kStalled = 40;
  state_.set_timeouts(kHeadLimit);
  SilentUpstream silent(2 * kStalled + 8);  // room for the queued ones too: a closed connection stays queued
  std::vector<std::unique_ptr<RecordingSink>> sinks;
  int started = 0;
  auto deadline = std::chrono::steady_clock::now() + kWait;
  while (started < kStalled && std::chrono::steady_clock::now() < deadline) {
    auto sink = std::make_unique<RecordingSink>();
    ProxyRequest request;
    request.provider = "openai";
    request.path = "/v1/models";
    request.method = "GET";
    request.upstream = silent.base();
    RecordingSink* target = sink.get();
    ASSERT_TRUE(state_.exchanges().submit(
        {"openai", [this, request, target] { run_proxy_exchange(request, state_, reader(), *target); }, {}, {}}));
    sinks.push_back(std::move(sink));
    ++started;
  }
  ASSERT_EQ(started, kStalled);
  for (auto& sink : sinks) {
    ASSERT_TRUE(sink->wait_for([](const ordered_json& e) { return e["type"] == "error"; }, kWait));
    // A stalled upstream ends at a limit: the head's, or, for a connect that the busy
    // machine could not complete in time, the connect limit.
    const auto events = sink->events();
    ASSERT_EQ(events.size(), 1u);
    const std::string message = events[0]["message"];
    EXPECT_TRUE(message == "error sending request: no response head within 300 ms" ||
                message == "error sending request: no connection to the upstream within 150 ms")
        << message;
  }

  BadUpstream normal(Misbehaviour::Normal);
  RecordingSink answered;
  ProxyRequest request = request_to(normal);
  ASSERT_TRUE(state_.exchanges().submit({"openai", [&] { run_proxy_exchange(request, state_, reader(), answered); }, {}, {}}));
  ASSERT_TRUE(answered.wait_for([](const ordered_json& e) { return e["type"] == "done"; }, kWait));
  auto events = answered.events();
  EXPECT_EQ(events.front()["status"], 200);
  EXPECT_EQ(body_bytes(events), 2u);
  state_.exchanges().join_all();
}

TEST_F(AiUpstreamFaults, AStallAfterTheHeadEndsAtTheIdleLimit) {
  state_.set_timeouts(kIdleLimit);
  BadUpstream upstream(Misbehaviour::Stall);
  RecordingSink sink;
  run_proxy_exchange(request_to(upstream), state_, reader(), sink);
  auto events = sink.events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front()["type"], "status");
  EXPECT_EQ(body_bytes(events), 5u);
  EXPECT_EQ(events.back(), AiStreamEvent::error("request or response body error: nothing arrived for 300 ms"));
  EXPECT_EQ(closing_events(events), 1);
}

// A listen queue that is full drops the connection's opening packets: the connect
// itself stalls.
TEST_F(AiUpstreamFaults, AConnectionThatNeverStandsEndsAtTheConnectLimit) {
  state_.set_timeouts(kConnectLimit);
  SilentUpstream full(0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(full.port());
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(fd);
  }
  ASSERT_TRUE(full.wait_until_full(kWait)) << "the listen queue never filled";
  RecordingSink sink;
  ProxyRequest request;
  request.provider = "openai";
  request.path = "/v1/models";
  request.method = "GET";
  request.upstream = full.base();
  run_proxy_exchange(request, state_, reader(), sink);
  for (int fd : fillers) ::close(fd);
  EXPECT_EQ(sink.events(), std::vector<ordered_json>{AiStreamEvent::error(
                               "error sending request: no connection to the upstream within 150 ms")});
}

// A page that falls behind holds the body back (nothing is read from the upstream
// meanwhile, so the upstream stalls); room again lets it go on; a page that takes
// nothing for the idle limit ends the exchange. The idle limit runs while the page has
// no room, so it is set far beyond the few moments the hold takes.
TEST_F(AiUpstreamFaults, APageWithoutRoomHoldsTheBodyBack) {
  constexpr ProxyTimeouts kLimits{kWait, kWait, std::chrono::seconds(5)};
  state_.set_timeouts(kLimits);
  BadUpstream upstream(Misbehaviour::Endless);
  GatedSink sink;
  ExchangeThread proxy{state_, "gated", {}};
  proxy.thread = std::thread([&] { run_proxy_exchange(request_to(upstream, "gated"), state_, reader(), sink); });
  ASSERT_TRUE(sink.inner.wait_for([](const ordered_json& e) { return e["type"] == "chunk"; }, kWait));
  sink.close_room();
  ASSERT_TRUE(sink.wait_until_asked(kWait)) << "the exchange never waited for room";
  const std::size_t held = sink.inner.events().size();
  ASSERT_TRUE(upstream.wait_until_stalled(kWait)) << "the upstream was never held back";
  EXPECT_EQ(sink.inner.events().size(), held) << "the body went on without room";
  sink.open_room();
  ASSERT_TRUE(sink.wait_for_more_than(held + 10, kWait)) << "room again did not resume the body";
  sink.close_room();
  proxy.thread.join();
  auto events = sink.inner.events();
  EXPECT_EQ(events.back(), AiStreamEvent::error("request or response body error: the page took nothing for 5 s"));
  EXPECT_EQ(closing_events(events), 1);
}

}  // namespace


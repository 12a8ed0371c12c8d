// The HTTP client's back-pressure and its head and idle limits: a receiver without room
// holds the body and loses nothing of it, its resume may come from anywhere and at any
// time, and the head wait and the idle limit each end the exchange with their own kind,
// on a thread of its own and on a loop.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "columnar/support/loopback_server.h"
#include "platform/http/exchange_loop.h"
#include "platform/http/http_exchange.h"

namespace {

using namespace platform::http;
using namespace std::chrono_literals;
using columnar::testing::LoopbackServer;
using columnar::testing::Reply;
using columnar::testing::Request;
using Kind = HttpFailure::Kind;

constexpr auto kWait = 30s;
// Several of libcurl's pieces, so that a held piece is followed by more.
const std::string kLongBody = [] {
  std::string body;
  for (int i = 0; body.size() < 200'000; ++i) body += std::to_string(i) + ',';
  return body;
}();

// A receiver that has no room until told, and keeps the resume it was handed.
class Gate {
 public:
  HttpHandlers handlers(bool resume_at_once = false) {
    HttpHandlers h;
    h.on_body = [this](std::string_view piece) {
      std::lock_guard lock(mutex_);
      body_.append(piece);
      return true;
    };
    h.has_room = [this, resume_at_once](const ResumeBody& resume) {
      std::lock_guard lock(mutex_);
      ++asked_;
      if (open_) return true;
      open_ = true;  // held once
      if (resume_at_once) {
        resume();
      } else {
        resume_ = resume;
      }
      changed_.notify_all();
      return false;
    };
    return h;
  }
  bool wait_for_hold() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWait, [&] { return static_cast<bool>(resume_); });
  }
  ResumeBody resume() {
    std::lock_guard lock(mutex_);
    return resume_;
  }
  std::string body() {
    std::lock_guard lock(mutex_);
    return body_;
  }
  int asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  ResumeBody resume_;
  std::string body_;
  int asked_ = 0;
};

HttpRequest get_request(const std::string& url) {
  HttpRequest request;
  request.url = url;
  return request;
}

class HoldsAndWaits : public ::testing::Test {
 protected:
  HoldsAndWaits() {
    server_.on("/long", [](const Request&, Reply& r) { r.send(200, kLongBody); });
    server_.on("/late-head", [](const Request&, Reply& r) {
      r.pause(800ms);
      r.send(200, "late");
    });
    server_.on("/no-head", [](const Request&, Reply& r) { r.pause(60s); });
    server_.on("/stall", [](const Request&, Reply& r) {
      r.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
      r.pause(60s);
    });
  }
  LoopbackServer server_;
};

TEST_F(HoldsAndWaits, AHeldBodyGoesOnWhenResumedAndLosesNothing) {
  // Resumed by another thread while the exchange waits, or at once from inside the ask.
  for (const bool at_once : {false, true}) {
    SCOPED_TRACE(at_once ? "at once" : "later");
    Gate gate;
    std::optional<HttpResult> result;
    std::thread runner([&] { result.emplace(http_send(get_request(server_.url("/long")), {}, gate.handlers(at_once))); });
    if (!at_once) {
      ASSERT_TRUE(gate.wait_for_hold());
      EXPECT_EQ(gate.body(), "") << "a piece went to the receiver while it had no room";
      gate.resume()();
    }
    runner.join();
    ASSERT_TRUE(result->ok()) << result->error().detail;
    EXPECT_EQ(gate.body(), kLongBody);
    EXPECT_GT(gate.asked(), 2);  // asked again for the kept piece, then for the rest
    // A resume after the end does nothing.
    if (ResumeBody late = gate.resume()) late();
  }
}

TEST_F(HoldsAndWaits, TheHeadAndIdleLimitsEndTheExchangeWithTheirKinds) {
  HttpLimits limits;
  limits.connect_timeout = 5s;
  limits.head_timeout = 5s;
  limits.idle_timeout = 300ms;
  HttpLimits short_head = limits;
  short_head.head_timeout = 300ms;
  struct Case {
    const char* path;
    HttpLimits limits;
    bool hold;                  // the receiver never has room again
    std::optional<Kind> kind;   // none: answered
    bool body_held;
  };
  const Case cases[] = {
      {"/late-head", limits, false, std::nullopt, false},  // the idle limit waits for the head
      {"/no-head", short_head, false, Kind::kHeadTimedOut, false},
      {"/stall", limits, false, Kind::kIdleTimedOut, false},
      {"/long", limits, true, Kind::kIdleTimedOut, true},  // a held body is idle too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Gate gate;
    HttpHandlers handlers = c.hold ? gate.handlers() : HttpHandlers{};
    const auto result = http_send(get_request(server_.url(c.path)), c.limits, handlers);
    if (!c.kind) {
      EXPECT_TRUE(result.ok()) << result.error().detail;
      continue;
    }
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, *c.kind) << result.error().detail;
    EXPECT_EQ(result.error().body_held, c.body_held);
    EXPECT_TRUE(result.error().connected);
    EXPECT_EQ(result.error().head.has_value(), *c.kind == Kind::kIdleTimedOut);
  }
}

TEST_F(HoldsAndWaits, ALoopKeepsTheLimitsAndResumesHeldBodies) {
  HttpLimits limits;
  limits.head_timeout = 300ms;
  limits.idle_timeout = 5s;
  Gate gate;
  HttpExchange held(get_request(server_.url("/long")), limits, gate.handlers());
  HttpExchange headless(get_request(server_.url("/no-head")), limits, {});
  ExchangeLoop loop;
  loop.add(held);
  loop.add(headless);
  std::vector<HttpExchange*> ended;
  const auto give_up = std::chrono::steady_clock::now() + kWait;
  bool resumed = false;
  while (ended.size() < 2 && std::chrono::steady_clock::now() < give_up) {
    for (HttpExchange* e : loop.wait_some(100ms)) ended.push_back(e);
    // Resumed from another thread once the head wait of the other has ended.
    if (!resumed && ended.size() == 1 && gate.resume()) {
      std::thread([resume = gate.resume()] { resume(); }).join();
      resumed = true;
    }
  }
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0], &headless);
  ASSERT_FALSE(headless.result().ok());
  EXPECT_EQ(headless.result().error().kind, Kind::kHeadTimedOut);
  ASSERT_TRUE(held.result().ok()) << held.result().error().detail;
  EXPECT_EQ(gate.body(), kLongBody);
}

}  // namespace

// The cancel map: stored permits, shared signals and wake-ups.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "commands/ai/ai_state.h"

namespace {

using namespace commands::ai;

TEST(AiState, CancelBeforeRegistrationIsKept) {
  AiState state;
  cancel_ai_request(state, "a");
  auto signal = register_cancel(state, "a");
  EXPECT_TRUE(signal->try_take());
  EXPECT_FALSE(signal->try_take());  // one firing, one cancellation
}

TEST(AiState, RegistrationsUnderOneIdShareOneSignal) {
  AiState state;
  auto first = register_cancel(state, "shared");
  auto second = register_cancel(state, "shared");
  EXPECT_EQ(first, second);
  EXPECT_NE(first, register_cancel(state, "other"));
  unregister_cancel(state, "shared");
  EXPECT_NE(register_cancel(state, "shared"), first);
  cancel_ai_request(state, "unknown id is no failure");
}

TEST(AiState, FiringWakesWatchersUntilTheyLeave) {
  CancelSignal signal;
  int woken = 0;
  const auto waker = signal.add_waker([&] { ++woken; });
  signal.fire();
  EXPECT_EQ(woken, 1);
  signal.remove_waker(waker);
  signal.fire();
  EXPECT_EQ(woken, 1);
  EXPECT_TRUE(signal.try_take());
}

// A gate that work waits on until the test opens it.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  void wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [this] { return open; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    cv.notify_all();
  }
};

TEST(ExchangeThreads, BoundedAndJoined) {
  ExchangeThreads threads;
  Gate gate;
  std::atomic<int> ran{0};
  for (std::size_t i = 0; i < kMaxRunningExchanges; ++i)
    ASSERT_TRUE(threads.start([&] { gate.wait(); ++ran; })) << i;
  EXPECT_FALSE(threads.start([&] { ++ran; })) << "one past the bound";
  EXPECT_EQ(threads.running(), kMaxRunningExchanges);
  gate.release();
  threads.join_all();
  EXPECT_EQ(ran, static_cast<int>(kMaxRunningExchanges));
  EXPECT_EQ(threads.running(), 0u);
  EXPECT_TRUE(threads.start([&] { ++ran; })) << "room again once they ended";
  threads.refuse_new();
  EXPECT_FALSE(threads.start([&] { ++ran; }));
  threads.join_all();
  EXPECT_EQ(ran, static_cast<int>(kMaxRunningExchanges) + 1);
}

TEST(AiState, ShutdownCancelsRunningExchangesThenJoinsThem) {
  // An exchange that would stream forever ends only through its cancel signal.
  std::atomic<bool> cancelled{false};
  {
    AiState state;
    auto signal = register_cancel(state, "long");
    Gate woken;
    const auto waker = signal->add_waker([&] { woken.release(); });
    ASSERT_TRUE(state.exchanges().start([&] {
      woken.wait();
      cancelled = signal->try_take();
      signal->remove_waker(waker);
    }));
    state.shutdown();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(state.exchanges().start([] {}));
  }  // the destructor finds nothing left to join
  EXPECT_TRUE(cancelled);
}

}  // namespace

// The cancel map: stored permits, shared signals and wake-ups.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/ai/ai_state.h"
#include "support/eventually.h"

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

ExchangeThreads::Job job(std::string key, std::function<void()> run, std::function<void()> abandon = {}) {
  return ExchangeThreads::Job{std::move(key), std::move(run), std::move(abandon), {}};
}

// One key's bound holds its jobs back in order while other keys run; nothing is refused
// before shutdown, and what shutdown finds queued is abandoned, never run.
TEST(ExchangeThreads, BoundedPerKeyQueuedInOrderAndJoined) {
  ExchangeThreads threads(1);
  Gate gate;
  std::mutex mutex;
  std::vector<int> order;
  auto note = [&](int n) {
    std::lock_guard lock(mutex);
    order.push_back(n);
  };
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(threads.submit(job("a", [&, i] { gate.wait(); note(i); }))) << i;
  EXPECT_EQ(threads.running("a"), 1u);
  EXPECT_EQ(threads.queued("a"), 4u);
  std::atomic<bool> other{false};
  ASSERT_TRUE(threads.submit(job("b", [&] { other = true; })));
  EXPECT_TRUE(test_support::eventually([&] { return other.load(); })) << "another key waited behind a full one";
  gate.release();
  threads.join_all();
  // The one that held the slot first, then the queue in the order it was filled.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(threads.running(), 0u);

  Gate held;
  std::atomic<int> abandoned{0};
  ASSERT_TRUE(threads.submit(job("a", [&] { held.wait(); })));
  auto waiting = threads.submit(job("a", [&] { ADD_FAILURE() << "a withdrawn job ran"; }, [&] { ++abandoned; }));
  ASSERT_TRUE(threads.submit(job("a", [&] { ADD_FAILURE() << "a job queued at shutdown ran"; }, [&] { ++abandoned; })));
  ASSERT_TRUE(waiting);
  EXPECT_TRUE(threads.withdraw(*waiting));
  EXPECT_FALSE(threads.withdraw(*waiting));
  threads.refuse_new();
  EXPECT_FALSE(threads.submit(job("a", [] {})));
  held.release();
  threads.join_all();
  EXPECT_EQ(abandoned, 2);
}

TEST(AiState, ShutdownCancelsRunningExchangesThenJoinsThem) {
  // An exchange that would stream forever ends only through its cancel signal.
  std::atomic<bool> cancelled{false};
  {
    AiState state;
    auto signal = register_cancel(state, "long");
    Gate woken;
    const auto waker = signal->add_waker([&] { woken.release(); });
    ASSERT_TRUE(state.submit_exchange(job("p", [&] {
      woken.wait();
      cancelled = signal->try_take();
      signal->remove_waker(waker);
    }), signal));
    state.shutdown();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(state.submit_exchange(job("p", [] {}), signal));
  }  // the destructor finds nothing left to join
  EXPECT_TRUE(cancelled);
}

}  // namespace

/*
 * Exercises the task runtime and the per-type state store of AppHandle. Tasks run on other
 * threads, so each test passes results back through promises and waits on their futures. Most
 * waits are limited to five seconds, so a lost task fails the test instead of hanging it.
 */
#include "framework/core/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "framework/core/app_handle.h"

namespace {

TEST(Runtime, RunsMoveOnlyTasksOnWorkersAndBlockingPool) {
  framework::Runtime rt({2, 2});
  std::promise<std::thread::id> worker, blocking;
  auto wf = worker.get_future();
  auto bf = blocking.get_future();
  // A unique_ptr capture makes the closure move-only, which a std::function could not hold.
  auto owned = std::make_unique<int>(7);
  rt.spawn([p = std::move(worker), owned = std::move(owned)]() mutable {
    EXPECT_EQ(*owned, 7);
    p.set_value(std::this_thread::get_id());
  });
  rt.spawn_blocking([p = std::move(blocking)]() mutable { p.set_value(std::this_thread::get_id()); });
  ASSERT_EQ(wf.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  ASSERT_EQ(bf.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // This shows only that the task left the test's thread, not which pool ran it.
  EXPECT_NE(wf.get(), std::this_thread::get_id());
  EXPECT_NE(bf.get(), std::this_thread::get_id());
}

TEST(Runtime, ThrowingTaskDoesNotStopTheWorkers) {
  framework::Runtime rt({1, 1});
  rt.spawn([] { throw std::runtime_error("boom"); });
  std::promise<void> done;
  // This task can finish only if the exception before it was contained.
  rt.spawn([&] { done.set_value(); });
  EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(Runtime, TimerFiresAfterDelay) {
  framework::Runtime rt({1, 1});
  auto start = std::chrono::steady_clock::now();
  std::promise<std::chrono::steady_clock::time_point> fired;
  auto f = fired.get_future();
  rt.run_after(std::chrono::milliseconds(30), [&] { fired.set_value(std::chrono::steady_clock::now()); });
  ASSERT_EQ(f.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // Only the lower bound is checked, since a busy machine may fire the timer late. The start is
  // read before scheduling, so the measured span covers the whole delay.
  EXPECT_GE(f.get() - start, std::chrono::milliseconds(30));
}

TEST(Runtime, JoinedBlockingTaskHandsBackItsValueOrItsFailure) {
  framework::Runtime rt({1, 2});
  std::promise<framework::JoinResult<int>> value, failure;
  std::promise<framework::JoinResult<void>> unit;
  auto vf = value.get_future();
  auto ff = failure.get_future();
  auto uf = unit.get_future();
  rt.spawn_blocking([] { return 42; }, [&](framework::JoinResult<int> r) { value.set_value(std::move(r)); });
  // The explicit int return type is needed: a lambda that only throws would deduce void and not
  // match JoinResult<int>.
  rt.spawn_blocking([]() -> int { throw std::runtime_error("disk gone"); },
                    [&](framework::JoinResult<int> r) { failure.set_value(std::move(r)); });
  rt.spawn_blocking([] {}, [&](framework::JoinResult<void> r) { unit.set_value(std::move(r)); });
  auto v = vf.get();
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(*v, 42);
  auto f = ff.get();
  ASSERT_FALSE(f.ok());
  EXPECT_NE(f.error().message.find("disk gone"), std::string::npos);
  EXPECT_TRUE(uf.get().ok());
}

struct Counter {
  std::atomic<int> n{0};
};

TEST(AppHandle, OneStatePerType) {
  framework::AppHandle app({1, 1});
  EXPECT_TRUE(app.manage(std::make_shared<Counter>()));
  // A second object of a type already managed is refused.
  EXPECT_FALSE(app.manage(std::make_shared<Counter>()));
  app.state<Counter>().n = 3;
  EXPECT_EQ(app.state<Counter>().n, 3);
  // The pointer form answers null for a type that was never managed.
  EXPECT_EQ(app.state_ptr<int>(), nullptr);
}

}  // namespace

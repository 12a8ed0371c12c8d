// The cancel map: stored permits, shared signals and wake-ups.
#include <gtest/gtest.h>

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

}  // namespace

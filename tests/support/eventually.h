// Waiting for a state that another thread or process brings about. The bound is far
// beyond what a loaded machine needs (a sanitizer build among many parallel tests can
// stall a thread for seconds): a test that passes returns as soon as the state comes,
// and only a real fault waits the bound out.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

inline constexpr std::chrono::milliseconds kLongWait{30'000};

// Whether `check` comes true within `limit`, polled every few milliseconds.
inline bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = kLongWait) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return check();
}

}  // namespace test_support

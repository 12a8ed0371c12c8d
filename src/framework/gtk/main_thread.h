// The GTK main thread: posting work to it, and running window operations there from
// other threads. Window work runs on the main thread only; a caller on another
// thread waits for the answer, but never past a deadline, so a loop that has ended
// cannot hang it.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace framework::gtk {

inline constexpr std::chrono::seconds kMainThreadDeadline{5};

// Runs f on the main thread's loop, in posting order; from another thread always at a
// later turn of that loop, never on the calling thread.
void post_to_main(std::function<void()> f);
// Whether the main thread's loop is running on the calling thread.
bool on_main_thread();
// Whether the caller is the thread that runs GTK, the process's first one, whether its
// loop runs at the moment or not (before the first loop, between loops, after the last).
bool on_gtk_thread();

// Runs f on the main thread and returns its value; none when the deadline passed.
template <typename T>
std::optional<T> run_on_main(std::function<T()> f) {
  if (on_main_thread()) return f();
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  post_to_main([promise, f = std::move(f)] {
    try {
      promise->set_value(f());
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  if (future.wait_for(kMainThreadDeadline) != std::future_status::ready) return std::nullopt;
  try {
    return future.get();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace framework::gtk

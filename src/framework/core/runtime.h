// Runtime: the asynchronous runtime every command and service runs on.
//
// A multi-threaded io_context serves asynchronous commands, timers and network
// services; a separate thread pool takes blocking work (credential store, PDF
// conversion, archive building, directory scans) so that it never starves the
// workers. Boost stays out of this header; code that needs the io_context itself
// (servers, timers) includes <boost/asio/io_context.hpp> and calls io().
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/result.h"

namespace boost::asio {
class io_context;
}

namespace framework {

// A blocking task that ended by an escaped exception instead of returning: the awaiting
// side gets this in place of the value and reports it in its own words.
struct JoinError {
  std::string message;
};

// What a joined blocking task hands back. A task returning void hands back monostate.
template <typename T>
using JoinResult = base::Result<std::conditional_t<std::is_void_v<T>, std::monostate, T>, JoinError>;

class Runtime {
 public:
  struct Options {
    std::size_t worker_threads = 4;
    std::size_t blocking_threads = 8;
  };

  Runtime();
  explicit Runtime(Options options);
  ~Runtime();  // stops and joins every thread
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs f on a worker thread. f may be move-only.
  template <typename F>
  void spawn(F&& f) {
    post_worker(wrap(std::forward<F>(f)));
  }
  // Runs f on the blocking pool. f may be move-only.
  template <typename F>
  void spawn_blocking(F&& f) {
    post_blocking(wrap(std::forward<F>(f)));
  }
  // Runs f on the blocking pool and hands its return value, or the failure that escaped
  // it, to `done` on the same pool thread. `done` itself should not throw.
  template <typename F, typename Done>
  void spawn_blocking(F&& f, Done&& done) {
    post_blocking(wrap([f = std::forward<F>(f), done = std::forward<Done>(done)]() mutable {
      done(join(f));
    }));
  }
  // Runs f on a worker thread once `delay` has passed.
  template <typename F>
  void run_after(std::chrono::milliseconds delay, F&& f) {
    post_after(delay, wrap(std::forward<F>(f)));
  }

  boost::asio::io_context& io();

  // Stops accepting work, lets queued work finish and joins the threads. Idempotent.
  void shutdown();

 private:
  using Job = std::function<void()>;
  template <typename F>
  static JoinResult<std::invoke_result_t<F&>> join(F& f) {
    using R = std::invoke_result_t<F&>;
    try {
      if constexpr (std::is_void_v<R>) {
        f();
        return std::monostate{};
      } else {
        return f();
      }
    } catch (const std::exception& e) {
      return base::Err(JoinError{std::string("task failed: ") + e.what()});
    } catch (...) {
      return base::Err(JoinError{"task failed: unknown exception"});
    }
  }
  // std::function needs copyable targets; a shared holder lets move-only tasks through.
  template <typename F>
  static Job wrap(F&& f) {
    auto holder = std::make_shared<std::decay_t<F>>(std::forward<F>(f));
    return [holder]() { (*holder)(); };
  }
  void post_worker(Job job);
  void post_blocking(Job job);
  void post_after(std::chrono::milliseconds delay, Job job);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace framework

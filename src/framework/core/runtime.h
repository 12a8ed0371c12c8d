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
#include <functional>
#include <memory>
#include <utility>

namespace boost::asio {
class io_context;
}

namespace framework {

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

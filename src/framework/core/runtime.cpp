// The runtime's threads. Every job runs inside a catch-all: a throwing job is logged
// to stderr and never takes a worker thread (or the process) down with it.
#include "framework/core/runtime.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <cstdio>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace framework {

namespace {

void run_guarded(const std::function<void()>& job) {
  try {
    job();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "runtime: a task failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "runtime: a task failed with an unknown exception\n");
  }
}

}  // namespace

struct Runtime::Impl {
  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard;
  boost::asio::thread_pool blocking;
  std::vector<std::thread> workers;
  std::atomic<bool> stopped{false};

  explicit Impl(const Options& options)
      : guard(boost::asio::make_work_guard(io)), blocking(options.blocking_threads) {}
};

Runtime::Runtime() : Runtime(Options{}) {}

Runtime::Runtime(Options options) : impl_(std::make_unique<Impl>(options)) {
  std::size_t n = options.worker_threads == 0 ? 1 : options.worker_threads;
  for (std::size_t i = 0; i < n; ++i) {
    impl_->workers.emplace_back([this] {
      for (;;) {
        try {
          impl_->io.run();
          return;
        } catch (...) {
          // A handler threw past its own guard (network code); keep serving.
        }
      }
    });
  }
}

Runtime::~Runtime() { shutdown(); }

boost::asio::io_context& Runtime::io() { return impl_->io; }

void Runtime::post_worker(Job job) {
  boost::asio::post(impl_->io, [job = std::move(job)] { run_guarded(job); });
}

void Runtime::post_blocking(Job job) {
  boost::asio::post(impl_->blocking, [job = std::move(job)] { run_guarded(job); });
}

void Runtime::post_after(std::chrono::milliseconds delay, Job job) {
  auto timer = std::make_shared<boost::asio::steady_timer>(impl_->io, delay);
  timer->async_wait([timer, job = std::move(job)](const boost::system::error_code& ec) {
    if (!ec) run_guarded(job);
  });
}

void Runtime::shutdown() {
  if (impl_->stopped.exchange(true)) return;
  impl_->blocking.join();
  impl_->guard.reset();
  // Pending timers would keep run() alive; stopping ends them.
  impl_->io.stop();
  for (auto& t : impl_->workers) {
    if (t.joinable()) t.join();
  }
}

}  // namespace framework

/*
 * A mutex-guarded queue feeds one worker thread, which sleeps on a condition variable while idle.
 * Stopping refuses new jobs but drains those already queued before joining.
 */
#include "framework/gtk/serial_executor.h"

#include <cstdio>
#include <exception>

namespace framework::gtk {

// thread_ is declared last, so the members run() uses exist before it starts.
SerialExecutor::SerialExecutor() : thread_([this] { run(); }) {}

SerialExecutor::~SerialExecutor() { stop(); }

void SerialExecutor::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SerialExecutor::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void SerialExecutor::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      // Reached empty only when stopping.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs unlocked, so a job may itself post.
    try {
      job();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "command thread: a job failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "command thread: a job failed\n");
    }
  }
}

}  // namespace framework::gtk

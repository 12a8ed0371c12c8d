// AsyncLock: a mutual-exclusion lock that coroutines wait for without blocking a
// thread. Installation and removal of one kind hold it across downloads and
// process runs.
#pragma once

#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace commands::harness {

class AsyncLock : public std::enable_shared_from_this<AsyncLock> {
 public:
  // Held while alive; releases on destruction.
  class Guard {
   public:
    explicit Guard(std::shared_ptr<AsyncLock> lock) : lock_(std::move(lock)) {}
    Guard(Guard&&) noexcept = default;
    Guard& operator=(Guard&&) noexcept = default;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (lock_) lock_->slot_.try_receive([](boost::system::error_code) {});
    }

   private:
    std::shared_ptr<AsyncLock> lock_;
  };

  explicit AsyncLock(boost::asio::io_context& io) : slot_(io, 1) {}

  // The one slot of the channel is the lock: sending fills it, receiving frees it.
  boost::asio::awaitable<Guard> lock() {
    co_await slot_.async_send(boost::system::error_code{}, boost::asio::use_awaitable);
    co_return Guard(shared_from_this());
  }

 private:
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> slot_;
};

}  // namespace commands::harness

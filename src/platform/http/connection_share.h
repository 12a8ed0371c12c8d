// Name lookups and open connections shared by the exchanges that join it, on any
// thread: a client that makes many requests to one host connects once.
#pragma once

#include <memory>

namespace platform::http {

class ConnectionShare {
 public:
  ConnectionShare();
  ~ConnectionShare();
  ConnectionShare(const ConnectionShare&) = delete;
  ConnectionShare& operator=(const ConnectionShare&) = delete;

  struct Impl;
  // For the exchanges of this folder; null when libcurl could not make the share, and
  // exchanges then go without one.
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http

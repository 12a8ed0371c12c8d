// The held stand-in provider over plain POSIX sockets.
#include "commands/ai/held_upstream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

namespace testing_ai {
namespace {

constexpr int kHeldPollMs = 10;

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The request's target; the head and a body of its Content-Length are read.
std::string read_request_target(int fd) {
  std::string data;
  char buffer[4096];
  std::size_t end;
  while ((end = data.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    data.append(buffer, static_cast<std::size_t>(n));
  }
  std::size_t length = 0;
  for (std::string_view name : {"Content-Length: ", "content-length: "}) {
    if (auto at = data.find(name); at != std::string::npos && at < end) length = std::stoul(data.substr(at + name.size()));
  }
  while (data.size() < end + 4 + length) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  const auto first = data.find(' ');
  return data.substr(first + 1, data.find(' ', first + 1) - first - 1);
}

}  // namespace

HeldUpstream::HeldUpstream(HeldAnswer answer) : answer_(answer) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 128);
  socklen_t size = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { serve(); });
}

HeldUpstream::~HeldUpstream() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    released_ = true;
  }
  changed_.notify_all();
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  for (auto& thread : threads_) thread.join();
  ::close(listener_);
}

void HeldUpstream::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

std::vector<std::string> HeldUpstream::arrived() {
  std::lock_guard lock(mutex_);
  return arrived_;
}

bool HeldUpstream::wait_arrived(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return arrived_.size() >= count; });
}

std::size_t HeldUpstream::clients_gone() {
  std::lock_guard lock(mutex_);
  return gone_;
}

bool HeldUpstream::wait_clients_gone(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return gone_ >= count; });
}

void HeldUpstream::serve() {
  for (;;) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, kHeldPollMs) < 0) return;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    if (!(waiting.revents & POLLIN)) continue;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, fd] {
      answer(fd);
      ::close(fd);
    });
  }
}

bool HeldUpstream::hold(int fd, std::chrono::steady_clock::time_point until, bool released_ends) {
  while (std::chrono::steady_clock::now() < until) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || (released_ends && released_)) return true;
    }
    pollfd client{fd, POLLIN, 0};
    if (::poll(&client, 1, kHeldPollMs) > 0) {
      char byte;
      if (::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) {
        {
          std::lock_guard lock(mutex_);
          ++gone_;
        }
        changed_.notify_all();
        return false;
      }
    }
  }
  return true;
}

void HeldUpstream::answer(int fd) {
  const std::string target = read_request_target(fd);
  if (target.empty()) return;
  {
    std::lock_guard lock(mutex_);
    arrived_.push_back(target);
  }
  changed_.notify_all();
  const auto now = std::chrono::steady_clock::now();
  if (answer_.head_delay.count() > 0 && !hold(fd, now + answer_.head_delay, false)) return;
  if (answer_.hold && !hold(fd, std::chrono::steady_clock::time_point::max(), true)) return;
  if (!send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n")) return;
  if (answer_.body_gap.count() > 0 && !hold(fd, std::chrono::steady_clock::now() + answer_.body_gap, false)) return;
  send_all(fd, "5\r\n done\r\n0\r\n\r\n");
  // The client closes first, so a closed connection is never taken for a cut body.
  pollfd client{fd, POLLIN, 0};
  ::poll(&client, 1, 2000);
}

}  // namespace testing_ai

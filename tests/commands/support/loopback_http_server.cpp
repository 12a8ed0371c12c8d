/*
 * Serves canned HTTP responses on a loopback port and records the targets asked for. One thread
 * accepts connections and starts another for each, which reads a single request, looks up its
 * target, sends the response and closes. A mutex guards the routes, the recorded requests, the
 * stop flag and the list of open sockets, as tests change routes while the server runs. Shutdown
 * ends the accepting thread first and the connection threads after it.
 */
#include "commands/support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstdio>

namespace testing_support {
namespace {

// send may take only part of the bytes, so it loops over the rest. MSG_NOSIGNAL turns a client
// that hung up into a false return; a SIGPIPE would end the test process.
bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Chunk sizes are hexadecimal on the wire: 4096 becomes "1000".
std::string hex(std::size_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%zx", n);
  return buf;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, so the system picks a free one and getsockname below reads it back.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listener_, 16);
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ::shutdown(listener_, SHUT_RDWR);
  // Once this thread has ended, no new connection can be added, so the two loops below see them
  // all.
  thread_.join();
  {
    std::lock_guard lock(mutex_);
    // Wakes threads still blocked on a client. The lock is released before the joins, because each
    // thread needs it to remove its socket.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : connections_) t.join();
  ::close(listener_);
}

void LoopbackHttpServer::set(const std::string& path, CannedResponse response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::vector<std::string> LoopbackHttpServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::serve() {
  for (;;) {
    pollfd p{listener_, POLLIN, 0};
    // The 100 ms limit lets the loop see the stop flag even when no client connects.
    if (::poll(&p, 1, 100) < 0) return;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    if (!(p.revents & POLLIN)) continue;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    open_fds_.push_back(fd);
    connections_.emplace_back([this, fd] {
      answer(fd);
      std::lock_guard done(mutex_);
      // Removed from the list before the close and under the lock, so the destructor can't shut
      // down a descriptor number that has since been reused.
      open_fds_.erase(std::find(open_fds_.begin(), open_fds_.end(), fd));
      ::close(fd);
    });
  }
}

void LoopbackHttpServer::answer(int fd) {
  namespace http = boost::beast::http;
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  // The asio socket closes its descriptor when it goes, so it gets a duplicate; fd stays open for
  // send_all and is closed by serve.
  socket.assign(boost::asio::ip::tcp::v4(), ::dup(fd), ec);
  if (ec) return;
  boost::beast::flat_buffer buffer;
  http::request<http::string_body> request;
  http::read(socket, buffer, request, ec);
  if (ec) return;
  const std::string target(request.target());
  CannedResponse response;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the lookup, so requests answered with 404 are listed too.
    requests_.push_back(target);
    auto it = routes_.find(target);
    if (it == routes_.end()) {
      response.status = 404;
    } else {
      response = it->second;
    }
  }
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " X\r\nConnection: close\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  // A body of 10 bytes with repeat 3 gives a length of 30, without building the whole body in
  // memory.
  const std::size_t total = response.body.size() * response.repeat;
  if (response.chunked) {
    head += "Transfer-Encoding: chunked\r\n";
  } else if (!response.declared_length.empty()) {
    // Sent as given, so a test can announce a length the body doesn't have.
    head += "Content-Length: " + response.declared_length + "\r\n";
  } else {
    head += "Content-Length: " + std::to_string(total) + "\r\n";
  }
  head += "\r\n";
  if (!send_all(fd, head)) return;
  if (request.method() == http::verb::head) return;
  // With a declared length the body goes out once, whatever repeat says.
  if (!response.declared_length.empty()) {
    send_all(fd, response.body);
    return;
  }
  for (std::size_t r = 0; r < response.repeat; ++r) {
    if (!response.chunked) {
      if (!send_all(fd, response.body)) return;
      continue;
    }
    std::string_view rest = response.body;
    while (!rest.empty()) {
      // A 10-byte body with chunk_bytes 4 goes out as 4, 4 and 2. chunk_bytes must be above zero,
      // or rest would never shrink.
      auto piece = rest.substr(0, response.chunk_bytes);
      rest.remove_prefix(piece.size());
      if (!send_all(fd, hex(piece.size()) + "\r\n") || !send_all(fd, piece) || !send_all(fd, "\r\n")) return;
    }
  }
  // The zero-length chunk marks the end of a chunked body.
  if (response.chunked) send_all(fd, "0\r\n\r\n");
}

}  // namespace testing_support

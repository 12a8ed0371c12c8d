/*
 * Listens on a loopback port, answers connections one at a time on its own thread, and builds test
 * replies. The constructor sets fd_ and port_ before that thread starts; run() then accepts, reads
 * up to the blank line, calls respond_ and closes the connection. The destructor raises stopping_,
 * which run() checks between connections.
 */
#include "shell/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace shell_test {

LoopbackHttpServer::LoopbackHttpServer(std::function<std::string(const std::string&)> respond)
    : respond_(std::move(respond)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(fd_, 16);
  // sin_port was left zero, so the kernel picked a free port and getsockname reads it back.
  socklen_t len = sizeof addr;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stopping_ = true;
  // Joined before the close, so run() never polls a closed descriptor.
  thread_.join();
  ::close(fd_);
}

void LoopbackHttpServer::run() {
  while (!stopping_) {
    pollfd p{fd_, POLLIN, 0};
    // The 50 ms limit lets stopping_ be seen while no client connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) continue;
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, 2000) <= 0) break;
      ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    ++requests_;
    // Without a line end, find gives npos and the whole text is passed.
    std::string response = respond_(request.substr(0, request.find("\r\n")));
    std::size_t sent = 0;
    while (sent < response.size()) {
      ssize_t n = ::write(c, response.data() + sent, response.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(c);
  }
}

std::string http_response(int status, const std::string& body, const std::string& extra_headers) {
  // Each extra header must end in CRLF, because the blank line follows directly.
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body;
}

}  // namespace shell_test

// The fake provider server over plain POSIX sockets.
#include "commands/ai/fake_provider.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace testing_ai {
namespace {

constexpr int kPollMs = 20;

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Reads one request: head, then as many body bytes as Content-Length says.
std::optional<ReceivedRequest> read_request(int fd) {
  std::string data;
  char buffer[4096];
  std::size_t head_end;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) return std::nullopt;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  ReceivedRequest request;
  const std::string head = data.substr(0, head_end);
  std::size_t line_end = head.find("\r\n");
  const std::string first = head.substr(0, line_end);
  const auto space = first.find(' ');
  request.method = first.substr(0, space);
  request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
  while (line_end != std::string::npos && line_end < head.size()) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    request.headers[lower(line.substr(0, colon))] = value;
  }
  request.body = data.substr(head_end + 4);
  const auto length = request.headers.find("content-length");
  const std::size_t wanted = length == request.headers.end() ? 0 : std::stoul(length->second);
  while (request.body.size() < wanted) {
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    request.body.append(buffer, static_cast<std::size_t>(n));
  }
  return request;
}

}  // namespace

FakeProvider::FakeProvider(FakeResponse response) : response_(std::move(response)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::listen(listener_, 16);
  socklen_t length = sizeof(address);
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

FakeProvider::~FakeProvider() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    released_ = true;
  }
  changed_.notify_all();
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}

std::vector<ReceivedRequest> FakeProvider::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeProvider::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

bool FakeProvider::wait_client_gone(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return client_gone_; });
}

std::vector<std::chrono::steady_clock::time_point> FakeProvider::sent_times() {
  std::lock_guard lock(mutex_);
  return sent_times_;
}

void FakeProvider::serve() {
  while (true) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, kPollMs) < 0) return;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    if (!(waiting.revents & POLLIN)) continue;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    answer(fd);
    ::close(fd);
  }
}

void FakeProvider::answer(int fd) {
  auto request = read_request(fd);
  if (!request) return;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(*request);
    sent_times_.clear();
  }
  std::string head = "HTTP/1.1 " + std::to_string(response_.status) + " Fake\r\n";
  for (const auto& [name, value] : response_.headers) head += name + ": " + value + "\r\n";
  head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  if (!write_all(fd, head)) return;
  for (std::size_t i = 0; i < response_.chunks.size(); ++i) {
    if (i > 0 && response_.gap.count() > 0) std::this_thread::sleep_for(response_.gap);
    const std::string& piece = response_.chunks[i];
    char size[32];
    std::snprintf(size, sizeof(size), "%zx\r\n", piece.size());
    {
      std::lock_guard lock(mutex_);
      sent_times_.push_back(std::chrono::steady_clock::now());
    }
    if (!write_all(fd, std::string(size) + piece + "\r\n")) return;
    if (i == 0 && response_.hold_after_first) {
      // Hold until released, watching for the client to hang up.
      while (true) {
        {
          std::lock_guard lock(mutex_);
          if (released_) break;
        }
        pollfd client{fd, POLLIN, 0};
        if (::poll(&client, 1, kPollMs) > 0) {
          char byte;
          if (::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) {
            {
              std::lock_guard lock(mutex_);
              client_gone_ = true;
            }
            changed_.notify_all();
            return;
          }
        }
      }
    }
  }
  write_all(fd, "0\r\n\r\n");
  // Wait for the client to close first, so that a closed connection is never mistaken
  // for a truncated body.
  pollfd client{fd, POLLIN, 0};
  ::poll(&client, 1, 2000);
  {
    std::lock_guard lock(mutex_);
    client_gone_ = true;
  }
  changed_.notify_all();
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

}  // namespace testing_ai

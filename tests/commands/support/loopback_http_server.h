// LoopbackHttpServer: a small HTTP/1.1 server on 127.0.0.1 for the desktop-service
// tests (update manifests and installers, byte fetches). Each path answers from a
// table; a response can redirect, state a length it never sends, or come chunked.
#pragma once

#include <cstdint>
#include <functional>
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

struct CannedResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool chunked = false;               // body sent in chunks of chunk_bytes
  std::size_t chunk_bytes = 1 << 16;
  std::size_t repeat = 1;             // the body is sent this many times over
  std::string declared_length;        // sent as Content-Length instead of the real one
};

inline CannedResponse reply(int status, std::string body) {
  CannedResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  void set(const std::string& path, CannedResponse response);
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::uint16_t port() const { return port_; }
  // Request targets in arrival order.
  std::vector<std::string> requests();

 private:
  void serve();
  void answer(int fd);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::map<std::string, CannedResponse> routes_;
  std::vector<std::string> requests_;
  std::vector<std::thread> connections_;
  std::vector<int> open_fds_;  // shut down at the end: a client may connect and never ask
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace testing_support

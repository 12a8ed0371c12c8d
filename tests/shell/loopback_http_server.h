// LoopbackHttpServer: a plain HTTP/1.1 server on 127.0.0.1 for tests. Each connection
// gets one response built from the request's first line; the server counts requests.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace shell_test {

class LoopbackHttpServer {
 public:
  // `respond` gets the request line ("GET /path HTTP/1.1") and gives the whole response.
  explicit LoopbackHttpServer(std::function<std::string(const std::string& request_line)> respond);
  ~LoopbackHttpServer();
  int port() const { return port_; }
  int requests() const { return requests_; }

 private:
  void run();
  std::function<std::string(const std::string&)> respond_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// "HTTP/1.1 <status>" with the body and the extra header lines.
std::string http_response(int status, const std::string& body, const std::string& extra_headers = "");

}  // namespace shell_test

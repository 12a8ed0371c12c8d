// An HTTP/1.1 server on 127.0.0.1 for tests, scripted per request path. Each
// connection is served on a thread of its own; every request is logged with its
// headers, and the server counts how many requests were being answered at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

namespace columnar::testing {

struct Request {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;                            // of a request with Content-Length
};

class Reply {
 public:
  Reply(boost::asio::ip::tcp::socket& socket, const std::atomic<bool>& stopping)
      : socket_(socket), stopping_(stopping) {}
  // A whole answer with Content-Length.
  void send(int status, const std::string& body, const std::vector<std::string>& headers = {});
  // Raw bytes as they are; false once the peer is gone.
  bool write(const std::string& bytes);
  // Waits, or less when the server stops.
  void pause(std::chrono::milliseconds duration);
  // Ends the connection after this answer.
  void close();

 private:
  boost::asio::ip::tcp::socket& socket_;
  const std::atomic<bool>& stopping_;
};

using Handler = std::function<void(const Request&, Reply&)>;

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();  // stops

  void on(const std::string& path, Handler handler);
  std::string url(const std::string& path) const;
  std::uint16_t port() const { return port_; }

  std::vector<Request> requests() const;
  std::size_t count(const std::string& path) const;
  int max_in_flight() const { return max_in_flight_; }
  void stop();

 private:
  void accept_loop();
  void serve(std::shared_ptr<boost::asio::ip::tcp::socket> socket);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Handler> handlers_;
  std::vector<Request> log_;
  std::vector<std::thread> connections_;
  std::vector<std::shared_ptr<boost::asio::ip::tcp::socket>> sockets_;
  std::thread acceptor_thread_;
  std::atomic<int> in_flight_{0};
  std::atomic<int> max_in_flight_{0};
};

}  // namespace columnar::testing

// FakeProvider: a small HTTP/1.1 server on 127.0.0.1 that stands in for an AI provider.
// It records each request and answers with a chunked body sent piece by piece, optionally
// holding after the first piece until the test releases it or the client goes away.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_ai {

struct FakeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::string> chunks;
  std::chrono::milliseconds gap{0};  // pause between pieces
  bool hold_after_first = false;
};

struct ReceivedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

class FakeProvider {
 public:
  explicit FakeProvider(FakeResponse response);
  ~FakeProvider();
  FakeProvider(const FakeProvider&) = delete;
  FakeProvider& operator=(const FakeProvider&) = delete;

  std::uint16_t port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<ReceivedRequest> requests();
  // Lets a held response go on.
  void release();
  // Waits until the client of a held response has closed its connection.
  bool wait_client_gone(std::chrono::milliseconds timeout);
  // When the writing of each piece of the last response began.
  std::vector<std::chrono::steady_clock::time_point> sent_times();

 private:
  void serve();
  void answer(int fd);

  FakeResponse response_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ReceivedRequest> requests_;
  std::vector<std::chrono::steady_clock::time_point> sent_times_;
  bool released_ = false;
  bool client_gone_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// Standard base64 with padding.
std::string base64(std::string_view bytes);

}  // namespace testing_ai

// HeldUpstream: a stand-in provider on 127.0.0.1 that serves each connection on a thread
// of its own and holds its answer: for a while before the head, or until the test
// releases it. It counts the requests that reached it and the clients that went away,
// so tests can see which exchanges hold a slot and which wait in the queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_ai {

struct HeldAnswer {
  std::chrono::milliseconds head_delay{0};  // before the head is written
  bool hold = false;                        // until release() (or the client goes)
  std::chrono::milliseconds body_gap{0};    // between the two pieces of the body
};

class HeldUpstream {
 public:
  explicit HeldUpstream(HeldAnswer answer);
  ~HeldUpstream();
  HeldUpstream(const HeldUpstream&) = delete;
  HeldUpstream& operator=(const HeldUpstream&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Lets every held answer go, now and later.
  void release();
  // Requests that arrived, by target, in order.
  std::vector<std::string> arrived();
  bool wait_arrived(std::size_t count, std::chrono::milliseconds limit);
  std::size_t clients_gone();
  bool wait_clients_gone(std::size_t count, std::chrono::milliseconds limit);

 private:
  void serve();
  void answer(int fd);
  // Waits until `until` passes, the answer is released (when `released_ends`) or the
  // client hangs up; false when it hung up.
  bool hold(int fd, std::chrono::steady_clock::time_point until, bool released_ends);

  HeldAnswer answer_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> arrived_;
  std::size_t gone_ = 0;
  bool released_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace testing_ai

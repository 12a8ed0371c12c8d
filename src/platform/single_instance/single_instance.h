// SingleInstance: one running program per user. The first start holds a lock file
// and listens on a Unix socket beside it; a later start finds the lock taken, hands
// its arguments and working directory to the first one over the socket, and ends.
// Only connections from the same user are accepted.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"

namespace platform {

inline constexpr std::size_t kMaxHandOverBytes = 1024 * 1024;

struct HandOver {
  std::vector<std::string> args;
  std::string cwd;
};

// $XDG_RUNTIME_DIR, else a private folder /tmp/vantrelo-<uid> (created 0700).
base::Result<std::filesystem::path, std::string> user_runtime_dir();

class SingleInstance {
 public:
  // Becomes the one instance named `name` in `dir`, or, when another one runs, hands
  // it `hand_over` and gives null.
  static base::Result<std::unique_ptr<SingleInstance>, std::string> acquire(const std::filesystem::path& dir,
                                                                             const std::string& name,
                                                                             const HandOver& hand_over);
  ~SingleInstance();

  // Starts taking hand-overs; `on_hand_over` runs on the listener's thread.
  void listen(std::function<void(HandOver)> on_hand_over);
  void stop();

 private:
  SingleInstance() = default;
  void serve();

  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};
  std::filesystem::path socket_path_;
  std::function<void(HandOver)> on_hand_over_;
  std::thread thread_;
};

// The wire form of a hand-over: {"args":[...],"cwd":"..."}.
std::string encode_hand_over(const HandOver& h);
bool decode_hand_over(const std::string& text, HandOver& out);

}  // namespace platform

// DesktopProcess: runs build/bin/vantrelo-desktop for a GUI test with its own data,
// config and runtime folders, collects its output lines and waits for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace shell_test {

// Fresh XDG folders for one test.
struct DesktopHome {
  DesktopHome();
  ~DesktopHome();
  std::filesystem::path root, data, config, runtime;
  // XDG_DATA_DIRS as the test sets it; empty: as the test runs.
  std::string data_dirs;
  std::map<std::string, std::string> env() const;
  // The environment as "K=V ..." words for a shell command line.
  std::string env_words() const;
};

class DesktopProcess {
 public:
  DesktopProcess(const DesktopHome& home, std::vector<std::string> args = {});
  // The program at `program` in place of the build's.
  DesktopProcess(const std::filesystem::path& program, const DesktopHome& home, std::vector<std::string> args);
  ~DesktopProcess();  // ends the process if it still runs

  pid_t pid() const { return pid_; }
  // Waits until an output line contains `text`.
  bool wait_for_line(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Waits until `count` output lines contain `text`.
  bool wait_for_lines(const std::string& text, std::size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Waits for the exit; the exit status, or -1 on timeout or signal.
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  void terminate();
  std::string output() const;

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool eof_ = false;
  bool reaped_ = false;
  int status_ = -1;
};

}  // namespace shell_test

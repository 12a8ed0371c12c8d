// ChildProcess: a program started in a process group of its own, with its exit and
// its pipes as asynchronous descriptors.
//
// The child is started by start_child with an explicit environment, an empty signal
// mask, every signal at its default, only descriptors 0-2 open, SIGKILL as its
// parent-death signal and, when asked, a working folder of its own. Its pidfd is
// opened at once, so the exit is observed and
// the child reaped through the handle alone: nothing here signals a process id that
// may have been reused, and nothing waits for "any child".
//
// The group stays registered in ProcessGroups (ended when the program exits) until
// just before the reap. kill_group() ends the whole group with SIGKILL while the
// leader is unreaped (its pid, and so the group id, cannot be reused until then);
// after the reap it does nothing.
//
// A handle dropped before the reap leaves the child running and reaps it on a
// background thread once it ends, so no zombie is left behind.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include "base/result.h"
#include "platform/processes/environment.h"
#include "platform/processes/process_groups.h"

namespace platform {

// What a standard stream of the child is connected to.
enum class Stdio { kNull, kPipe };

struct SpawnOptions {
  std::filesystem::path program;
  std::vector<std::string> args;  // after argv[0], which is the program path
  std::optional<std::filesystem::path> cwd;
  Environment env;
  Stdio in = Stdio::kNull;
  Stdio out = Stdio::kNull;
  Stdio err = Stdio::kNull;
};

struct ExitStatus {
  std::optional<int> code;    // when it exited
  std::optional<int> signal;  // when a signal ended it
};

class ChildProcess {
 public:
  using Pipe = boost::asio::posix::stream_descriptor;

  // Starts the child; the error is the system's description (a missing program, a
  // working folder that cannot be entered, no descriptors left).
  static base::Result<std::unique_ptr<ChildProcess>, std::string> spawn(const boost::asio::any_io_executor& executor,
                                                                         const SpawnOptions& options,
                                                                         std::shared_ptr<ProcessGroups> groups);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The parent's ends of the piped streams; closed descriptors for the others.
  Pipe& stdin_pipe() { return in_; }
  Pipe& stdout_pipe() { return out_; }
  Pipe& stderr_pipe() { return err_; }

  // Waits without blocking a thread until the child ends, then reaps it. A second
  // wait answers the same status. Fails only when the exit cannot be observed.
  boost::asio::awaitable<base::Result<ExitStatus, std::string>> wait();

  // Waits until the child has ended without reaping it, so kill_group() can still
  // reach what the child left running in its group.
  boost::asio::awaitable<void> exited();

  // Blocking wait and reap, for threads that may block.
  base::Result<ExitStatus, std::string> wait_blocking();

  // SIGKILL to the child's whole group; false once the child has been reaped.
  bool kill_group();

  bool reaped() const;

 private:
  ChildProcess(const boost::asio::any_io_executor& executor, pid_t pid, int pidfd,
               std::shared_ptr<ProcessGroups> groups);
  // Reaps when the child has ended; none while it runs.
  std::optional<base::Result<ExitStatus, std::string>> try_reap(bool block);

  pid_t pid_;
  std::shared_ptr<ProcessGroups> groups_;
  Pipe pidfd_;
  Pipe in_;
  Pipe out_;
  Pipe err_;
  mutable std::mutex reap_mutex_;
  std::optional<ExitStatus> status_;
};

}  // namespace platform

// ProcessGroups: the process groups of the children the program started, so that
// they can be ended when the program exits. Children are started in a group of their
// own (posix_spawn with POSIX_SPAWN_SETPGROUP); their starter adds the group here and
// removes it once the child has been reaped.
#pragma once

#include <chrono>
#include <mutex>
#include <set>

#include <sys/types.h>

namespace platform {

// How long the groups get to end after SIGTERM before they are killed.
inline constexpr std::chrono::milliseconds kTerminateGrace{1500};

class ProcessGroups {
 public:
  ProcessGroups() = default;
  ~ProcessGroups();  // ends what is still registered
  ProcessGroups(const ProcessGroups&) = delete;
  ProcessGroups& operator=(const ProcessGroups&) = delete;

  void add(pid_t pgid);
  void remove(pid_t pgid);
  std::size_t size() const;

  // Sends SIGTERM to every group, waits up to `grace` for them to go, then SIGKILLs
  // what is left. Idempotent; groups are forgotten afterwards.
  void end_all(std::chrono::milliseconds grace = kTerminateGrace);

 private:
  mutable std::mutex mutex_;
  std::set<pid_t> groups_;
};

}  // namespace platform

// ProcessGroups: the process groups of the children the program started, so that
// they can be ended when the program exits. Children are started in a group of their
// own; their starter adds the group here and removes it once the child has been reaped.
//
// Recorded (made by `recorded_in`), the groups are also kept in this run's record file
// (GroupRecord) and every child carries the run's marker, so that a start after a crash
// ends what the crashed run left running (end_strays).
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <sys/types.h>

#include "base/result.h"
#include "platform/processes/group_record.h"

namespace platform {

// How long the groups get to end after SIGTERM before they are killed.
inline constexpr std::chrono::milliseconds kTerminateGrace{1500};

class ProcessGroups {
 public:
  ProcessGroups() = default;
  ~ProcessGroups();  // ends what is still registered
  ProcessGroups(const ProcessGroups&) = delete;
  ProcessGroups& operator=(const ProcessGroups&) = delete;

  // Groups kept in a record file of this run in `folder` as well; without a usable
  // folder, groups that are kept in memory only.
  static std::shared_ptr<ProcessGroups> recorded_in(const std::filesystem::path& folder);

  void add(pid_t pgid);
  void remove(pid_t pgid);
  std::size_t size() const;

  // The environment entry every child gets when the groups are recorded.
  std::optional<std::pair<std::string, std::string>> marker() const;

  // Sends SIGTERM to every group, waits up to `grace` for them to go, then SIGKILLs
  // what is left. Idempotent; groups are forgotten afterwards.
  void end_all(std::chrono::milliseconds grace = kTerminateGrace);

 private:
  void write_record();  // under mutex_

  mutable std::mutex mutex_;
  std::map<pid_t, unsigned long long> groups_;  // leader -> its start time
  std::unique_ptr<GroupRecord> record_;
};

}  // namespace platform

// GroupRecord: the file in which a run of the program keeps its children's process
// groups, so that the next start can end what a crashed run left behind.
//
// A child dies with us by its parent-death signal, but what it started itself (a
// helper, a browser's renderers) does not. Each run writes a file of its own in the
// record folder: its run id, the boot it runs in, and each group's leader with its
// start time. The run holds a lock on the file for its whole life, so a file whose lock
// can be taken belongs to a run that has ended. Every child also gets the run id in its
// environment (kRunMarker), which its descendants inherit, so those that left the group
// are known too.
//
// end_strays ends, for every ended run, the processes that carry its run id and the
// groups whose leader is still the process recorded (same start time, same boot), and
// removes the file. A process id reused by anything else is never hit: it carries no
// such id and its start time differs.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace platform {

// The environment variable that carries the run id into every child.
inline constexpr std::string_view kRunMarker = "VANTRELO_RUN";

class GroupRecord {
 public:
  // Creates this run's file in `folder` (made when missing) and locks it.
  static base::Result<std::unique_ptr<GroupRecord>, std::string> create(const std::filesystem::path& folder);
  ~GroupRecord();  // removes the file: a run that ends normally leaves nothing to sweep
  GroupRecord(const GroupRecord&) = delete;
  GroupRecord& operator=(const GroupRecord&) = delete;

  const std::string& run_id() const { return run_id_; }
  // Rewrites the file with these groups (leader -> its start time). Failures are
  // ignored: the record only helps a later start.
  void write(const std::map<pid_t, unsigned long long>& groups);

 private:
  GroupRecord(std::filesystem::path path, int fd, std::string run_id, std::string boot_id);
  std::filesystem::path path_;
  int fd_;
  std::string run_id_;
  std::string boot_id_;
};

// The start time of a process in clock ticks after boot; none when it is gone.
std::optional<unsigned long long> process_start_time(pid_t pid);

// Ends what ended runs recorded in `folder` left running and removes their files;
// answers how many processes were ended.
std::size_t end_strays(const std::filesystem::path& folder);

}  // namespace platform

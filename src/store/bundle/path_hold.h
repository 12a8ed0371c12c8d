// PathHold: a lock on a file or folder that tells what a live process still uses from
// what a killed one left behind. It is an flock taken through a descriptor of the
// holder's own: there is no lock file to create, lose or leave behind, and the kernel
// lets it go with the process. Start-up sweeps remove only what they can take.
#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"

namespace store::bundle {

class PathHold {
 public:
  enum class Wait { kNo, kYes };
  // Opens `path`, a regular file or a folder (created as an empty file when `create`
  // and missing; a link is never followed), and takes its lock. Fails with the errno:
  // EWOULDBLOCK when another holds it and `wait` is kNo.
  static base::Result<PathHold, int> take(const std::filesystem::path& path, Wait wait, bool create = false);
  // The lock of what is at `path` when nobody holds it: none when it is held, missing,
  // or neither a regular file nor a folder.
  static std::optional<PathHold> take_abandoned(const std::filesystem::path& path);

  PathHold(PathHold&& other) noexcept;
  PathHold& operator=(PathHold&& other) noexcept;
  PathHold(const PathHold&) = delete;
  PathHold& operator=(const PathHold&) = delete;
  // Lets the lock go. Closing a descriptor drops the process's POSIX locks on that file,
  // SQLite's among them: a hold on a database file goes before SQLite opens the file.
  ~PathHold();

  // Whether `path` still names what is held: not when a sweep removed it, or it was
  // moved away, between its opening and the lock.
  bool still_at(const std::filesystem::path& path) const;

 private:
  explicit PathHold(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace store::bundle

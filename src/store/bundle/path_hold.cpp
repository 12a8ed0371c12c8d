// The locks are flocks, which Linux keeps apart from the POSIX record locks SQLite
// takes on the same files: holding a database file does not get in SQLite's way.
#include "store/bundle/path_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace store::bundle {
namespace {

// O_NONBLOCK: a FIFO planted under the name must not stop the opener.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
constexpr mode_t kNewFileMode = 0644;  // as SQLite creates its files

bool held_kind(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

bool lock(int fd, PathHold::Wait wait) {
  const int how = wait == PathHold::Wait::kYes ? LOCK_EX : LOCK_EX | LOCK_NB;
  int rc;
  while ((rc = ::flock(fd, how)) != 0 && errno == EINTR) {
  }
  return rc == 0;
}

}  // namespace

base::Result<PathHold, int> PathHold::take(const std::filesystem::path& path, Wait wait, bool create) {
  const int fd = create ? ::open(path.c_str(), kOpenFlags | O_CREAT, kNewFileMode) : ::open(path.c_str(), kOpenFlags);
  if (fd < 0) return base::Err(errno);
  PathHold hold(fd);
  if (!held_kind(fd)) return base::Err(EINVAL);
  if (!lock(fd, wait)) return base::Err(errno);
  return hold;
}

std::optional<PathHold> PathHold::take_abandoned(const std::filesystem::path& path) {
  auto taken = take(path, Wait::kNo);
  if (!taken.ok()) return std::nullopt;
  return std::move(taken).value();
}

PathHold::PathHold(PathHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PathHold& PathHold::operator=(PathHold&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PathHold::~PathHold() {
  if (fd_ >= 0) ::close(fd_);
}

bool PathHold::still_at(const std::filesystem::path& path) const {
  struct stat held {}, named {};
  if (fd_ < 0 || ::fstat(fd_, &held) != 0 || held.st_nlink == 0) return false;
  if (::lstat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace store::bundle

/*
 * File helpers on POSIX calls that hand failures back as values for the caller to log or pass on.
 * Descriptors sit in UniqueFd, so the early returns close them.
 */
#include "commands/harness/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/processes/unique_fd.h"

namespace commands::harness {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kPrivateDirMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

// Has to run straight after the failed call, because a later call may change errno.
std::string last_errno_text() { return std::strerror(errno); }

}  // namespace

base::Result<void, std::string> create_private_dirs(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return base::Ok();
  // Parents are made first. The comparison ends the recursion at "/", whose parent path is itself.
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    auto parent = create_private_dirs(dir.parent_path());
    if (!parent.ok()) return parent;
  }
  // EEXIST is accepted because another process may create the folder between the check above and
  // this call.
  if (::mkdir(dir.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) return base::Err(last_errno_text());
  return base::Ok();
}

base::Result<void, ReplaceError> replace_file_durably(const fs::path& temporary, const fs::path& target,
                                                      std::string_view bytes) {
  using Step = ReplaceError::Step;
  platform::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFileMode));
  if (!fd.valid()) return base::Err(ReplaceError{Step::kWrite, last_errno_text()});
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so the loop goes on from the count done so far and
    // repeats a call interrupted by a signal.
    auto n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Err(ReplaceError{Step::kWrite, last_errno_text()});
    done += static_cast<std::size_t>(n);
  }
  // The content must reach the disk before the rename; otherwise a crash could leave the target's
  // name on an incomplete file.
  if (::fsync(fd.get()) != 0) return base::Err(ReplaceError{Step::kWrite, last_errno_text()});
  fd.reset();
  if (::rename(temporary.c_str(), target.c_str()) != 0) return base::Err(ReplaceError{Step::kRename, last_errno_text()});
  // The rename itself is durable only once the folder is synced.
  platform::UniqueFd folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The result is ignored, since the new content is already in place under the target name.
  if (folder.valid()) ::fsync(folder.get());
  return base::Ok();
}

std::error_code remove_tree(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec == std::errc::no_such_file_or_directory) ec.clear();
  return ec;
}

base::Result<std::string, std::string> read_whole_file(const fs::path& path, std::size_t max_bytes) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return base::Err(last_errno_text());
  std::string out;
  char buffer[8192];
  for (;;) {
    auto n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Err(last_errno_text());
    if (n == 0) return out;
    // Checked before appending, so the text never grows past the limit; a file of exactly
    // max_bytes still passes.
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) return base::Err(std::string("the file is too large"));
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace commands::harness

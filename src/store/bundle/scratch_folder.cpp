// The lock of a scratch folder is an flock on the folder itself: there is no lock file
// to create, lose or leave behind, and a folder made by mkdtemp is never without one
// for longer than the moment before its maker takes it.
#include "store/bundle/scratch_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store::bundle {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolderPrefix = "export-";
constexpr std::size_t kFolderSuffixLength = 6;  // mkdtemp's XXXXXX

bool is_scratch_folder_name(std::string_view name) {
  return name.size() == kFolderPrefix.size() + kFolderSuffixLength && name.starts_with(kFolderPrefix);
}

int open_folder(const fs::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

bool lock_folder(int fd, int how) {
  int rc;
  while ((rc = ::flock(fd, how)) != 0 && errno == EINTR) {
  }
  return rc == 0;
}

}  // namespace

Result<ScratchFolder> ScratchFolder::make(const fs::path& parent) {
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return base::Err(StoreError::io(ec.message()));
  for (;;) {
    std::string pattern = (parent / (std::string(kFolderPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return base::Err(StoreError::io(std::strerror(errno)));
    const int fd = open_folder(pattern);
    if (fd < 0 || !lock_folder(fd, LOCK_EX)) {
      const int code = errno;
      if (fd >= 0) ::close(fd);
      fs::remove(pattern, ec);
      return base::Err(StoreError::io(std::strerror(code)));
    }
    // A sweep that came between mkdtemp and the lock took the folder for abandoned and
    // removed it: make another.
    struct stat held {};
    if (::fstat(fd, &held) == 0 && held.st_nlink > 0) return ScratchFolder(fs::path(pattern), fd);
    ::close(fd);
  }
}

ScratchFolder::ScratchFolder(fs::path path, int lock) : path_(std::move(path)), lock_(lock) {}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept
    : path_(std::exchange(other.path_, fs::path())), lock_(std::exchange(other.lock_, -1)) {}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
  if (lock_ >= 0) ::close(lock_);
}

std::size_t remove_abandoned_scratch_folders(const fs::path& parent) {
  std::error_code ec;
  std::vector<fs::path> candidates;
  for (fs::directory_iterator it(parent, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (is_scratch_folder_name(it->path().filename().string())) candidates.push_back(it->path());
  }
  std::size_t removed = 0;
  for (const fs::path& folder : candidates) {
    const int fd = open_folder(folder);
    if (fd < 0) continue;  // not a folder (or a link to one): not an export's
    // Held while the folder goes, so that no export can take it meanwhile.
    if (lock_folder(fd, LOCK_EX | LOCK_NB)) {
      std::error_code failed;
      if (fs::remove_all(folder, failed) > 0 && !failed) ++removed;
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace store::bundle

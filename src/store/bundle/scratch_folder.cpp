// The lock of a scratch folder is a PathHold on the folder itself: a folder made by
// mkdtemp is never without one for longer than the moment before its maker takes it.
#include "store/bundle/scratch_folder.h"

#include <stdlib.h>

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

}  // namespace

Result<ScratchFolder> ScratchFolder::make(const fs::path& parent) {
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return base::Err(StoreError::io(ec.message()));
  for (;;) {
    std::string pattern = (parent / (std::string(kFolderPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return base::Err(StoreError::io(std::strerror(errno)));
    auto held = PathHold::take(pattern, PathHold::Wait::kYes);
    if (!held.ok()) {
      fs::remove(pattern, ec);
      return base::Err(StoreError::io(std::strerror(held.error())));
    }
    // A sweep that came between mkdtemp and the lock took the folder for abandoned and
    // removed it: make another.
    if (held->still_at(pattern)) return ScratchFolder(fs::path(pattern), std::move(held).value());
  }
}

ScratchFolder::ScratchFolder(fs::path path, PathHold hold) : path_(std::move(path)), hold_(std::move(hold)) {}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept
    : path_(std::exchange(other.path_, fs::path())), hold_(std::move(other.hold_)) {}

// The hold, a member, goes after the folder.
ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::size_t remove_abandoned_scratch_folders(const fs::path& parent) {
  std::error_code ec;
  std::vector<fs::path> candidates;
  for (fs::directory_iterator it(parent, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (is_scratch_folder_name(it->path().filename().string())) candidates.push_back(it->path());
  }
  std::size_t removed = 0;
  for (const fs::path& folder : candidates) {
    std::error_code failed;
    if (!fs::is_directory(fs::symlink_status(folder, failed))) continue;  // not an export's
    // Held while the folder goes, so that no export can take it meanwhile.
    if (auto hold = PathHold::take_abandoned(folder)) {
      if (fs::remove_all(folder, failed) > 0 && !failed) ++removed;
    }
  }
  return removed;
}

}  // namespace store::bundle

// The scratch folders of exports: one folder of its own under a parent for each
// export, held under an advisory lock for as long as it exists, so that what an export
// killed midway left behind can be told from the folder of an export still running,
// in this process or another (the lock goes with the process).
#pragma once

#include <cstddef>
#include <filesystem>

#include "store/bundle/path_hold.h"
#include "store/common/store_result.h"

namespace store::bundle {

class ScratchFolder {
 public:
  // A new, locked folder "export-XXXXXX" under `parent` (created when missing).
  static Result<ScratchFolder> make(const std::filesystem::path& parent);
  ScratchFolder(ScratchFolder&& other) noexcept;
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  // Removes the folder with everything in it, then lets its lock go.
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  ScratchFolder(std::filesystem::path path, PathHold hold);
  std::filesystem::path path_;
  PathHold hold_;
};

// Removes the scratch folders directly under `parent` whose lock no export holds;
// anything else there is left as it is. Answers how many were removed.
std::size_t remove_abandoned_scratch_folders(const std::filesystem::path& parent);

}  // namespace store::bundle

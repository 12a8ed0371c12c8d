// File steps the harness folder needs: private folders, durable replacement of a
// small file, and removal of a file or a whole folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace commands::harness {

// Creates the folder and its parents; new folders get mode 0700 (sign-in state
// lives below). The error is the system's description.
base::Result<void, std::string> create_private_dirs(const std::filesystem::path& dir);

// Writes the bytes to `temporary` (mode 0600), syncs it, renames it over `target`
// and syncs the folder, so that a crash leaves either the old or the new content.
// Errors name the step: {"write", text} or {"rename", text}.
struct ReplaceError {
  enum class Step { kWrite, kRename } step;
  std::string message;
};
base::Result<void, ReplaceError> replace_file_durably(const std::filesystem::path& temporary,
                                                      const std::filesystem::path& target, std::string_view bytes);

// A folder with all it holds, or a single file; a link is removed, never followed.
// Missing is success.
std::error_code remove_tree(const std::filesystem::path& path);

// The small files read here (accounts, version records, credentials) are far below this.
inline constexpr std::size_t kMaxSmallFileBytes = 16 * 1024 * 1024;

// The whole file, or the system's description of why not.
base::Result<std::string, std::string> read_whole_file(const std::filesystem::path& path,
                                                       std::size_t max_bytes = kMaxSmallFileBytes);

}  // namespace commands::harness

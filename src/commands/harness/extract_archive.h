// Unpacks a downloaded package archive (tar in gzip) into a staging folder: only
// what the harness needs (the executable, or for codex its whole platform folder)
// and nothing from outside the archive's "package" folder.
//
// Only files and folders are written, each below the staging folder through
// descriptors opened without following links; files get mode 0755 when the archive
// gives any execute bit, else 0644, never set-id bits. The bytes read out of the
// archive are capped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace commands::harness {

inline constexpr std::uint64_t kMaxUnpackedBytes = 4ull * 1024 * 1024 * 1024;
inline constexpr std::uint64_t kMaxArchiveEntries = 500000;

base::Result<void, std::string> extract_harness_archive(const std::filesystem::path& archive,
                                                        const std::filesystem::path& staging,
                                                        const std::filesystem::path& binary,
                                                        const std::optional<std::filesystem::path>& extract_dir);

}  // namespace commands::harness

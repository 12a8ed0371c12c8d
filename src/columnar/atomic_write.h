// Replacing a file so that readers see the whole old or the whole new content.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "columnar/path_segment.h"

namespace columnar {

inline constexpr std::string_view kTemporaryPrefix = "tmp-";

// A new random version-4 UUID, lowercase and hyphenated.
std::string new_temporary_uuid();

// Writes the bytes to "tmp-<uuid>" beside the target (creating missing folders),
// flushes it to the device, renames it over the target and flushes the folder. A
// failed step removes the temporary file. Errors: io with the system's text, or
// "no parent directory for {path}".
CacheResult<void> write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
CacheResult<void> write_file_atomically(const std::filesystem::path& target, std::string_view text);

}  // namespace columnar

// The check every database id and attribute passes before it becomes a file name in
// the cache, and the paths built from them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "columnar/columnar_error.h"

namespace columnar {

// Ok, or the io error "invalid path segment: {text}".
CacheResult<void> check_path_segment(std::string_view text);

// root/database/exportVersion (signed decimal).
std::filesystem::path generation_dir(const std::filesystem::path& root, std::string_view database,
                                     std::int64_t export_version);
// directory/attribute.deflate
std::filesystem::path entry_file(const std::filesystem::path& directory, std::string_view attribute);

}  // namespace columnar

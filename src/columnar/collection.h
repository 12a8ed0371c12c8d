// Garbage collection of the cache: per database, every generation folder that is
// neither current nor previous nor the newest one past the current (a sync that has
// not finished; the newest of all when none is current) goes, and so do temporary
// files older than an hour. While the database's state is lost (damaged and set
// aside), every complete generation stays too.
// Generations being filled are left alone, and links are never followed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "columnar/generation_guards.h"
#include "columnar/path_segment.h"

namespace columnar {

inline constexpr std::int64_t kTemporaryFileMaxAgeSeconds = 3600;

struct GcReport {
  std::uint32_t generations_removed = 0;
  std::uint64_t bytes_freed = 0;
  bool operator==(const GcReport&) const = default;
};

// guards may be null where nothing else writes the cache (tests, tools).
CacheResult<GcReport> collect_garbage(const std::filesystem::path& root, std::string_view database,
                                      GenerationGuards* guards);
// Every database folder of the root. A database whose folder cannot be read is logged
// and kept whole; the others are collected all the same.
GcReport collect_garbage_all(const std::filesystem::path& root, GenerationGuards* guards);

void sweep_temporary_files(const std::filesystem::path& directory, std::uint64_t& bytes_freed);
std::vector<std::string> list_database_dirs(const std::filesystem::path& root);
// Regular files directly inside (links and folders count nothing).
std::uint64_t directory_file_bytes(const std::filesystem::path& directory);
// Everything below, links counting nothing and never entered.
std::uint64_t directory_tree_bytes(const std::filesystem::path& directory);

}  // namespace columnar

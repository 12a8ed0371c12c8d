// Recording one attribute of a generation: its bytes as fetched, or that storage has
// none. Both change the caller's copy of the meta and add the same member to the
// "meta.json" on disk, leaving members other writers put there in place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "columnar/generation_guards.h"
#include "columnar/path_segment.h"
#include "columnar/records.h"

namespace columnar {

// The entry file first (on failure nothing else changes), then the member.
CacheResult<void> store_attribute_bytes(GenerationGuards& guards, const std::filesystem::path& generation_dir,
                                        GenerationMeta& meta, const std::string& attribute, const std::string& key,
                                        std::span<const std::uint8_t> bytes, const std::optional<std::string>& etag);

// Removes a stale entry file and records the attribute as empty.
CacheResult<void> record_empty_attribute(GenerationGuards& guards, const std::filesystem::path& generation_dir,
                                         GenerationMeta& meta, const std::string& attribute, const std::string& key);

// The CRC-32 of a column's bytes as the meta keeps it.
std::string column_checksum(std::span<const std::uint8_t> bytes);

// A recorded column's file as it must be: the size recorded for it and, when the meta
// keeps one, its checksum (an empty column has no file). A torn, truncated or
// overwritten file fails, so that it is fetched again or rebuilt instead of served.
bool cached_file_intact(const std::filesystem::path& generation_dir, const std::string& attribute,
                        const AttributeMeta& member);
// The bytes of a recorded column; none when the file is missing or damaged (logged).
CacheResult<std::optional<std::vector<std::uint8_t>>> read_cached_column(const std::filesystem::path& generation_dir,
                                                                         const std::string& attribute,
                                                                         const AttributeMeta& member);

// A generation that can be served whole: its meta reads and is complete, and each of
// `attributes` is recorded with a column, not empty, whose file is intact.
bool generation_intact(const std::filesystem::path& generation_dir, std::span<const std::string> attributes);

}  // namespace columnar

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

}  // namespace columnar

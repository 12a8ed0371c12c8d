// Reading and writing the cache's three record files, and switching the current
// generation of a database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "columnar/generation_guards.h"
#include "columnar/path_segment.h"
#include "columnar/records.h"

namespace columnar {

inline constexpr std::string_view kStateFile = "state.json";
inline constexpr std::string_view kManifestFile = "manifest.json";
inline constexpr std::string_view kMetaFile = "meta.json";
// Added to the name of a record file that does not parse when it is set aside.
inline constexpr std::string_view kCorruptSuffix = ".corrupt";

// A record file that does not parse is set aside (renamed with kCorruptSuffix, logged)
// and reads as missing.
// A missing "state.json" gives both versions absent.
CacheResult<DbState> read_db_state(const std::filesystem::path& root, std::string_view database);
// As read_db_state, telling also whether the state is lost: its file is missing, or did
// not parse (and is set aside now).
struct DbStateRead {
  DbState state;
  bool lost = false;
};
CacheResult<DbStateRead> read_db_state_noting_loss(const std::filesystem::path& root, std::string_view database);
CacheResult<void> write_db_state(const std::filesystem::path& root, std::string_view database, const DbState& state);
// Missing files give none.
CacheResult<std::optional<ManifestSnapshot>> read_manifest_snapshot(const std::filesystem::path& generation_dir);
CacheResult<void> write_manifest_snapshot(const std::filesystem::path& generation_dir, const ManifestSnapshot& snapshot);
CacheResult<std::optional<GenerationMeta>> read_generation_meta(const std::filesystem::path& generation_dir);
CacheResult<void> write_generation_meta(const std::filesystem::path& generation_dir, const GenerationMeta& meta);

// Under the generation's meta lock: reads "meta.json" (missing: a new meta of that
// version), lets change alter it and writes it back. `complete` never goes back to
// false. Returns the meta as written.
CacheResult<GenerationMeta> update_generation_meta(GenerationGuards& guards,
                                                   const std::filesystem::path& generation_dir,
                                                   std::int64_t export_version,
                                                   const std::function<void(GenerationMeta&)>& change);

// Makes v current and the former current previous; writes nothing when v is current.
CacheResult<DbState> promote_generation(const std::filesystem::path& root, std::string_view database,
                                        std::int64_t export_version);

// A file's whole content; none when it does not exist.
CacheResult<std::optional<std::string>> read_optional_file(const std::filesystem::path& path);

}  // namespace columnar

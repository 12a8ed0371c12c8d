// columnar_sync_manifest: records a generation's manifest and brings its columns into
// the cache, "index" alone first, then at most kSyncConcurrency downloads at once,
// all driven from the calling thread. A generation found complete is marked so,
// made current, and the database's other generations are collected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "columnar/columnar_state.h"
#include "columnar/commands/columnar_event.h"
#include "columnar/path_segment.h"
#include "columnar/records.h"

namespace columnar::commands {

inline constexpr std::size_t kSyncConcurrency = 4;

struct SyncResult {
  std::int64_t export_version = 0;
  bool complete = false;
  std::uint32_t fetched = 0;
  std::uint32_t from_cache = 0;
  std::uint32_t empty = 0;
  std::uint32_t errors = 0;
  nlohmann::ordered_json to_json() const;
};

// The entry of each attribute once: "index", then the prefetch names, then the
// manifest order; each from the first entry that has the attribute.
std::vector<ManifestEntry> sync_fetch_order(const std::vector<ManifestEntry>& entries,
                                            const std::vector<std::string>& prefetch);

CacheResult<SyncResult> columnar_sync_manifest(ColumnarState& state, const std::string& database,
                                               std::int64_t export_version, const std::vector<ManifestEntry>& entries,
                                               const std::vector<std::string>& prefetch, const EventSink& sink);

}  // namespace columnar::commands

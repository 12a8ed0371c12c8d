// The records of the column cache: the manifest entries the interface hands over, and
// the three small files kept per database ("state.json") and per generation
// ("manifest.json", "meta.json").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/record_reader.h"
#include "base/result.h"

namespace columnar {

struct ManifestEntry {
  std::string attribute;
  std::string key;
  std::optional<std::string> url;
  bool operator==(const ManifestEntry&) const = default;
};

struct SnapshotEntry {
  std::string attribute;
  std::string key;
  bool operator==(const SnapshotEntry&) const = default;
};

struct ManifestSnapshot {
  std::int64_t export_version = 0;
  std::int64_t saved_at = 0;
  std::vector<SnapshotEntry> entries;
  bool operator==(const ManifestSnapshot&) const = default;
};

struct AttributeMeta {
  std::string key;
  std::optional<std::string> etag;
  std::int64_t fetched_at = 0;
  std::uint64_t size = 0;
  bool empty = false;
  // The CRC-32 of the entry file's bytes, eight lowercase hex digits; none for an
  // empty column and in metas written before it was kept. Readers that do not know
  // the member ignore it.
  std::optional<std::string> crc32;
  bool operator==(const AttributeMeta&) const = default;
};

struct GenerationMeta {
  std::int64_t export_version = 0;
  bool complete = false;
  std::optional<std::int64_t> last_synced_at;
  std::optional<std::int64_t> last_revalidated_at;
  std::map<std::string, AttributeMeta> attributes;
  bool operator==(const GenerationMeta&) const = default;
};

struct DbState {
  std::optional<std::int64_t> current_version;
  std::optional<std::int64_t> previous_version;
  bool operator==(const DbState&) const = default;
};

// The storage keys of the columns a device-local database's generations hold begin so
// ("local/{segment}/{version}/{attribute}"): no storage has them, only a rebuild.
inline constexpr std::string_view kLocalKeyPrefix = "local/";

// A new meta of a generation nothing has been cached of yet.
GenerationMeta new_generation_meta(std::int64_t export_version);

const base::json::RecordSpec& json_record_spec(base::json::Tag<ManifestEntry>);
const base::json::RecordSpec& json_record_spec(base::json::Tag<SnapshotEntry>);
const base::json::RecordSpec& json_record_spec(base::json::Tag<ManifestSnapshot>);
const base::json::RecordSpec& json_record_spec(base::json::Tag<AttributeMeta>);
const base::json::RecordSpec& json_record_spec(base::json::Tag<DbState>);

// Readers of the file texts; the error is the reader's message.
base::Result<ManifestSnapshot, std::string> parse_manifest_snapshot(std::string_view text);
base::Result<GenerationMeta, std::string> parse_generation_meta(std::string_view text);
base::Result<DbState, std::string> parse_db_state(std::string_view text);
// The `entries` argument of the commands.
base::Result<std::vector<ManifestEntry>, std::string> manifest_entries_from_value(const nlohmann::ordered_json& value);

// Compact JSON in the files' key order; absent optionals are written as null.
std::string manifest_snapshot_text(const ManifestSnapshot& snapshot);
std::string generation_meta_text(const GenerationMeta& meta);
std::string db_state_text(const DbState& state);
nlohmann::ordered_json manifest_snapshot_json(const ManifestSnapshot& snapshot);

// The entries whose attribute is exactly "index", then all others; both in input order.
inline constexpr std::string_view kIndexAttribute = "index";
struct SplitEntries {
  std::vector<ManifestEntry> index;
  std::vector<ManifestEntry> rest;
};
SplitEntries split_index_entries(std::vector<ManifestEntry> entries);

}  // namespace columnar

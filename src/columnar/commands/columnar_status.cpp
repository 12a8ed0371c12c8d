/*
 * Reports the state of a database's current generation by reading its state record, metadata,
 * folder and manifest snapshot in turn. A missing record becomes null, false or an absent key,
 * while a failed read is returned as an error.
 */
#include "columnar/commands/columnar_status.h"

#include "columnar/collection.h"
#include "columnar/record_files.h"

namespace columnar::commands {
namespace {

using nlohmann::ordered_json;

ordered_json optional_number(const std::optional<std::int64_t>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

}  // namespace

CacheResult<ordered_json> columnar_status(ColumnarState& state, const std::string& database) {
  TRY_VOID(check_path_segment(database));
  TRY_ASSIGN(DbState db_state, read_db_state(state.root(), database));
  ordered_json out = ordered_json::object();
  out["currentVersion"] = optional_number(db_state.current_version);
  out["previousVersion"] = optional_number(db_state.previous_version);
  // Without a current version there is no folder to look at, so the same keys are filled with
  // false, null and zero.
  if (!db_state.current_version) {
    out["complete"] = false;
    out["lastSyncedAt"] = nullptr;
    out["lastRevalidatedAt"] = nullptr;
    out["totalBytes"] = 0;
    return out;
  }
  const auto dir = generation_dir(state.root(), database, *db_state.current_version);
  TRY_ASSIGN(auto meta, read_generation_meta(dir));
  out["complete"] = meta ? meta->complete : false;
  out["lastSyncedAt"] = meta ? optional_number(meta->last_synced_at) : ordered_json(nullptr);
  out["lastRevalidatedAt"] = meta ? optional_number(meta->last_revalidated_at) : ordered_json(nullptr);
  // Counts the regular files directly in the folder, whether or not they are columns.
  out["totalBytes"] = directory_file_bytes(dir);
  TRY_ASSIGN(auto snapshot, read_manifest_snapshot(dir));
  // Unlike the times above, a missing snapshot leaves its key out instead of giving null.
  if (snapshot) out["snapshot"] = manifest_snapshot_json(*snapshot);
  return out;
}

}  // namespace columnar::commands

/*
 * Asks storage again for the recorded columns that may change after export, one after another, and
 * stores those that did. Each column's outcome goes to the sink as it is known, while the returned
 * object sums up the run. A failed download or check is reported and the loop goes on, but a
 * failed write to the cache ends the command with its error.
 */
#include "columnar/commands/columnar_revalidate.h"

#include <algorithm>
#include <mutex>

#include "columnar/attribute_store.h"
#include "columnar/fetch/fetch_column.h"
#include "columnar/fetch/validate_zlib.h"
#include "columnar/record_files.h"
#include "store/common/clock.h"

namespace columnar::commands {
namespace {

using nlohmann::ordered_json;

ordered_json answer(std::uint32_t checked, const std::vector<std::string>& changed, bool throttled) {
  return ordered_json{{"checked", checked}, {"changed", changed}, {"throttled", throttled}};
}

bool is_revalidated(const std::string& attribute) {
  return std::find(kRevalidatedAttributes.begin(), kRevalidatedAttributes.end(), attribute) !=
         kRevalidatedAttributes.end();
}

}  // namespace

CacheResult<ordered_json> columnar_revalidate(ColumnarState& state, const std::string& database,
                                              std::int64_t export_version, const std::vector<ManifestEntry>& entries,
                                              bool force, const EventSink& sink) {
  TRY_VOID(check_path_segment(database));
  const std::int64_t now = store::now_unix_ms();
  if (!force) {
    auto last = state.last_revalidated(database);
    // With the last run at 1000000, a call at 1899999 is 899999 ms later and is throttled; one at
    // 1900000 goes ahead.
    if (last && now - *last < kRevalidateIntervalMs) return answer(0, {}, true);
  }
  // Set before any work, so forced runs, runs without a cached generation and runs that fail start
  // the interval as well.
  state.set_last_revalidated(database, now);
  const auto dir = generation_dir(state.root(), database, export_version);
  auto in_flight = state.guards().enter(database, export_version);
  TRY_ASSIGN(auto on_disk, read_generation_meta(dir));
  if (!on_disk) return answer(0, {}, false);
  GenerationMeta meta = std::move(*on_disk);

  std::uint32_t checked = 0;
  std::vector<std::string> changed;
  for (const auto& entry : entries) {
    if (!is_revalidated(entry.attribute)) continue;
    auto recorded = meta.attributes.find(entry.attribute);
    // A column that was never cached has nothing to compare with and is left to a sync or a read;
    // neither it nor one without a URL counts as checked.
    if (recorded == meta.attributes.end() || !entry.url) continue;
    auto mutex = state.column_locks().get(ColumnarState::column_lock_key(database, export_version, entry.attribute));
    // Held for this entry only, through its request, its write and its event. The sink therefore
    // must not wait for a read of the same column.
    std::lock_guard held(*mutex);
    checked += 1;
    const bool was_empty = recorded->second.empty;
    // A damaged file must not be kept by a "not modified": it is fetched whole.
    const bool intact = cached_file_intact(dir, entry.attribute, recorded->second);
    auto outcome = fetch::fetch_column(state.client(), *entry.url, intact ? recorded->second.etag : std::nullopt,
                                       entry.attribute, nullptr);
    if (!outcome.ok()) {
      sink(SyncErrorEvent{entry.attribute, fetch_error_kind_name(outcome.error()),
                          display_columnar_error(outcome.error())});
      continue;
    }
    auto& result = outcome.value();
    if (std::holds_alternative<fetch::NotModified>(result)) continue;
    if (std::holds_alternative<fetch::Expired>(result)) {
      sink(SyncErrorEvent{entry.attribute, "urlExpired", "presigned url expired"});
      continue;
    }
    if (std::holds_alternative<fetch::NotFound>(result)) {
      // Still absent, as recorded: no change to store or announce.
      if (was_empty) continue;
      TRY_VOID(record_empty_attribute(state.guards(), dir, meta, entry.attribute, entry.key));
      changed.push_back(entry.attribute);
      sink(ColumnChangedEvent{entry.attribute, std::nullopt});
      continue;
    }
    // The three other outcomes have left the loop body by now, so std::get finds its type.
    auto& fetched = std::get<fetch::Fetched>(result);
    if (!fetch::validate_zlib(fetched.bytes)) {
      sink(SyncErrorEvent{entry.attribute, "http", "zlib validation failed"});
      continue;
    }
    // Stored before the event goes out, so whoever reads the column after the event gets the new
    // bytes.
    TRY_VOID(store_attribute_bytes(state.guards(), dir, meta, entry.attribute, entry.key, fetched.bytes, fetched.etag));
    changed.push_back(entry.attribute);
    sink(ColumnChangedEvent{entry.attribute, fetched.etag});
  }
  // Changes this one field of the metadata through the guards. The time is that of the start of
  // the run, the same value the throttle uses.
  TRY_ASSIGN(auto written, update_generation_meta(state.guards(), dir, export_version,
                                                  [&](GenerationMeta& m) { m.last_revalidated_at = now; }));
  (void)written;
  return answer(checked, changed, false);
}

}  // namespace columnar::commands

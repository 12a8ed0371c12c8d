/*
 * Brings one generation of a database up to its manifest and makes it current once every wanted
 * column is recorded. The snapshot is written first, then the index column is fetched alone, then
 * the rest in parallel, with results gathered in a shared SyncContext. Only a complete generation
 * is promoted, announced and followed by a collection; an incomplete one keeps its columns for a
 * later sync.
 */
#include "columnar/commands/columnar_sync_manifest.h"

#include <deque>
#include <memory>
#include <unordered_set>

#include "columnar/collection.h"
#include "columnar/commands/sync_entry.h"
#include "columnar/record_files.h"
#include "store/common/clock.h"

namespace columnar::commands {
namespace {

// Longest wait for a download before the queue is looked at again, so an entry held back by a lock
// is retried even when no download ends.
constexpr int kLoopWaitMs = 100;

// Starts entries in order, at most `concurrency` downloads at once. An entry whose
// column another command holds waits at the head of the queue while the running
// downloads go on.
void run_entries(SyncContext& context, std::vector<ManifestEntry> entries, std::size_t concurrency) {
  std::deque<std::unique_ptr<SyncEntry>> queue;
  for (auto& entry : entries) queue.push_back(std::make_unique<SyncEntry>(context, std::move(entry)));
  // Held by pointer, so an entry stays at its address when the vector grows or erases, and a
  // finished transfer can be matched to it by address.
  std::vector<std::unique_ptr<SyncEntry>> active;
  fetch::TransferLoop loop;
  while (!queue.empty() || !active.empty()) {
    while (!queue.empty() && active.size() < concurrency) {
      SyncEntry& next = *queue.front();
      // The flag is true only when no download is running, so waiting for the lock then holds up
      // none. If the lock is not obtained the entry stays at the head, which keeps the order.
      if (!next.lock(active.empty())) break;
      std::unique_ptr<SyncEntry> entry = std::move(queue.front());
      queue.pop_front();
      if (!entry->start()) continue;
      loop.add(entry->transfer());
      active.push_back(std::move(entry));
    }
    if (active.empty()) continue;
    for (fetch::Transfer* done : loop.wait_some(kLoopWaitMs)) {
      for (auto it = active.begin(); it != active.end(); ++it) {
        if (&(*it)->transfer() != done) continue;
        (*it)->finish();
        // Erasing invalidates the iterator, so the search has to stop here.
        active.erase(it);
        break;
      }
    }
  }
}

}  // namespace

nlohmann::ordered_json SyncResult::to_json() const {
  return nlohmann::ordered_json{{"exportVersion", export_version}, {"complete", complete}, {"fetched", fetched},
                                {"fromCache", from_cache},         {"empty", empty},       {"errors", errors}};
}

// Index first, then the prefetch names in their order, then the rest in manifest order. For a
// manifest of a, index, b and a prefetch of b, x the result is index, b, a: x has no entry and is
// passed over. Of entries with the same attribute only the first is kept.
std::vector<ManifestEntry> sync_fetch_order(const std::vector<ManifestEntry>& entries,
                                            const std::vector<std::string>& prefetch) {
  std::vector<ManifestEntry> order;
  std::unordered_set<std::string> taken;
  auto take = [&](const std::string& attribute) {
    if (taken.count(attribute)) return;
    for (const auto& entry : entries) {
      if (entry.attribute != attribute) continue;
      taken.insert(attribute);
      order.push_back(entry);
      return;
    }
  };
  take(std::string(kIndexAttribute));
  for (const auto& name : prefetch) take(name);
  for (const auto& entry : entries) take(entry.attribute);
  return order;
}

CacheResult<SyncResult> columnar_sync_manifest(ColumnarState& state, const std::string& database,
                                               std::int64_t export_version, const std::vector<ManifestEntry>& entries,
                                               const std::vector<std::string>& prefetch, const EventSink& sink) {
  TRY_VOID(check_path_segment(database));
  // All names are checked before the first write, so one bad name fails the sync with nothing
  // stored.
  for (const auto& entry : entries) TRY_VOID(check_path_segment(entry.attribute));
  const auto dir = generation_dir(state.root(), database, export_version);
  // Marked before the first file so that a collection running meanwhile keeps it.
  auto in_flight = state.guards().enter(database, export_version);

  ManifestSnapshot snapshot{export_version, store::now_unix_ms(), {}};
  for (const auto& entry : entries) snapshot.entries.push_back({entry.attribute, entry.key});
  TRY_VOID(write_manifest_snapshot(dir, snapshot));

  TRY_ASSIGN(auto meta, read_generation_meta(dir));
  // Starts from the columns already recorded, which lets a repeated sync continue an unfinished
  // one.
  SyncContext context{state, dir, database, export_version,
                      meta ? std::move(*meta) : new_generation_meta(export_version), {}, sink};

  std::vector<ManifestEntry> order = sync_fetch_order(entries, prefetch);
  // Names are copied out here because order is moved away just below.
  std::vector<std::string> wanted;
  for (const auto& entry : order) wanted.push_back(entry.attribute);
  SplitEntries split = split_index_entries(std::move(order));
  run_entries(context, std::move(split.index), 1);
  run_entries(context, std::move(split.rest), kSyncConcurrency);

  // Judged by what is recorded, not by the error count. The index is required even if the manifest
  // lacks it, and a single wanted column without a record leaves the current generation as it was.
  bool complete = context.meta.attributes.count(std::string(kIndexAttribute)) != 0;
  for (const auto& name : wanted) complete = complete && context.meta.attributes.count(name) != 0;
  if (complete) {
    const std::int64_t now = store::now_unix_ms();
    context.meta.complete = true;
    context.meta.last_synced_at = now;
    // Marked complete on disk before the promotion, so a stop between the two steps never leaves
    // an unmarked generation as the current one.
    TRY_ASSIGN(auto written, update_generation_meta(state.guards(), dir, export_version, [&](GenerationMeta& on_disk) {
                 on_disk.complete = true;
                 on_disk.last_synced_at = now;
               }));
    (void)written;
    TRY_ASSIGN(auto promoted, promote_generation(state.root(), database, export_version));
    (void)promoted;
    // Sent after the promotion, so a status read in answer to it finds this version. The
    // collection comes last and its result is dropped: failing to clean up does not fail the sync.
    sink(GenerationCompleteEvent{export_version});
    (void)collect_garbage(state.root(), database, &state.guards());
  }
  const auto& c = context.counters;
  return SyncResult{export_version, complete, c.fetched, c.from_cache, c.empty, c.errors};
}

}  // namespace columnar::commands

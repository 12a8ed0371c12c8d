// Requested local rebuilds on the blocking pool.
#include "columnar/export/local_rebuild_requests.h"

#include <exception>

#include "base/log/log.h"
#include "columnar/columnar_state.h"
#include "columnar/export/rebuild_commands.h"

namespace columnar::exporter {
namespace {

const base::log::Logger& request_log() {
  static const base::log::Logger logger = base::log::logger(kRebuildLogTarget);
  return logger;
}

// Runs on a blocking-pool thread, so the states are looked up afresh, and a missing one ends the
// run silently. The kind from rebuild_target picks the path: with a kind the records are rebuilt,
// without one the patent export. No caller waits for the result, so a failure only reaches the
// log.
void run_requested(framework::AppHandle& app, const std::string& segment) {
  auto store = app.state_ptr<store::state::StoreState>();
  auto columnar = app.state_ptr<columnar::ColumnarState>();
  auto requests = app.state_ptr<LocalRebuildRequests>();
  if (!store || !columnar || !requests) return;
  const RebuildTarget target = rebuild_target(*store, segment);
  framework::AppHandle* handle = &app;
  store::commands::ChangeEmitter emit = [handle](const store::commands::StoreChanged& c) {
    store::commands::emit_store_changed(*handle, c);
  };
  if (target.kind) {
    auto rebuilt = local_records_rebuild(*store, *columnar, emit, target.db, *target.kind);
    if (!rebuilt.ok()) request_log().warn("[local] requested rebuild of {} failed: {}", segment, rebuilt.error().text);
    return;
  }
  auto rebuilt = local_export_rebuild(*store, *columnar, emit, target.db, requests->base_url(target.db));
  if (!rebuilt.ok()) request_log().warn("[local] requested rebuild of {} failed: {}", segment, rebuilt.error().text);
}

}  // namespace

void LocalRebuildRequests::remember_base_url(const std::string& db, const std::string& url) {
  std::lock_guard lock(mutex_);
  base_urls_[db] = url;
}

std::string LocalRebuildRequests::base_url(const std::string& db) {
  std::lock_guard lock(mutex_);
  auto it = base_urls_.find(db);
  return it == base_urls_.end() ? std::string() : it->second;
}

// A segment stays in the set until done(), so a request made while its rebuild is already running
// is refused too.
bool LocalRebuildRequests::enqueue(const std::string& segment) {
  std::lock_guard lock(mutex_);
  return queued_.insert(segment).second;
}

void LocalRebuildRequests::done(const std::string& segment) {
  std::lock_guard lock(mutex_);
  queued_.erase(segment);
}

// For "abc_paper" the suffix has 6 characters, leaving "abc" as the candidate id. If the store
// can't open "abc", the whole "abc_paper" is taken as a database id with a patent export. A
// segment that is only the suffix is skipped, since its id would be empty.
RebuildTarget rebuild_target(store::state::StoreState& store, const std::string& segment) {
  for (std::string_view kind : {"paper", "standard"}) {
    const std::string suffix = "_" + std::string(kind);
    if (segment.size() <= suffix.size() || !segment.ends_with(suffix)) continue;
    std::string db = segment.substr(0, segment.size() - suffix.size());
    // The callback does nothing; only whether the store can reach the database under that id
    // matters.
    auto known = store.with_database(db, [](store::sqlite::Connection&) -> store::Result<void> { return base::Ok(); });
    if (known.ok()) return {std::move(db), std::string(kind)};
  }
  return {segment, std::nullopt};
}

void register_local_rebuild_requests(framework::AppHandle& app) {
  auto requests = std::make_shared<LocalRebuildRequests>();
  app.manage(requests);
  auto columnar = app.state_ptr<columnar::ColumnarState>();
  if (!columnar) return;
  framework::AppHandle* handle = &app;
  // The requester keeps a raw pointer to the app, so the app must outlive it.
  columnar->set_local_rebuild_requester([handle](const std::string& segment) {
    auto queue = handle->state_ptr<LocalRebuildRequests>();
    if (!queue || !queue->enqueue(segment)) return;
    handle->runtime().spawn_blocking([handle, queue, segment] {
      try {
        run_requested(*handle, segment);
      } catch (const std::exception& failure) {
        request_log().warn("[local] requested rebuild of {} failed: {}", segment, failure.what());
      }
      queue->done(segment);
    });
  });
}

}  // namespace columnar::exporter

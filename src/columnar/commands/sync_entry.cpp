/*
 * Carries one manifest entry from lock to recorded outcome. An entry first looks in the run's
 * meta, then in the meta on disk, and prepares a download only when neither holds an intact file;
 * the finished download is sorted by outcome into stored, empty or error. Callers go through lock,
 * start and, only when start returned true, finish. Outcomes are told to the run's sink and
 * counted in its shared counters, so a reported error ends the entry and not the run.
 */
#include "columnar/commands/sync_entry.h"

#include "columnar/attribute_store.h"
#include "columnar/commands/progress_reporter.h"
#include "columnar/fetch/validate_zlib.h"
#include "columnar/record_files.h"

namespace columnar::commands {

void report_sync_error(SyncContext& context, const std::string& attribute, std::string kind, std::string message) {
  context.sink(SyncErrorEvent{attribute, std::move(kind), std::move(message)});
  context.counters.errors += 1;
}

// The mutex is looked up once and kept, so a retry after a failed try tests the same one.
bool SyncEntry::lock(bool wait) {
  if (!mutex_) {
    mutex_ = context_.state.column_locks().get(
        ColumnarState::column_lock_key(context_.database, context_.export_version, entry_.attribute));
  }
  held_ = std::unique_lock<std::mutex>(*mutex_, std::defer_lock);
  if (wait) {
    held_.lock();
    return true;
  }
  return held_.try_lock();
}

bool SyncEntry::start() {
  auto cached = context_.meta.attributes.find(entry_.attribute);
  // A damaged file counts as not cached (the generation is not complete without it): it
  // is fetched again and replaced.
  if (cached != context_.meta.attributes.end() &&
      !cached_file_intact(context_.generation_dir, entry_.attribute, cached->second)) {
    context_.meta.attributes.erase(cached);
    cached = context_.meta.attributes.end();
  }
  if (cached == context_.meta.attributes.end()) {
    // Another sync of this generation may have fetched the column while this one
    // waited for its lock: what it recorded is taken over instead of fetched again.
    auto on_disk = read_generation_meta(context_.generation_dir);
    // A read error and an absent meta both fall through to the download.
    if (on_disk.ok() && *on_disk) {
      auto recorded = (*on_disk)->attributes.find(entry_.attribute);
      if (recorded != (*on_disk)->attributes.end() &&
          cached_file_intact(context_.generation_dir, entry_.attribute, recorded->second)) {
        // Copying it into the run's meta keeps that copy from lagging behind the disk for this
        // column.
        cached = context_.meta.attributes.insert_or_assign(entry_.attribute, recorded->second).first;
      }
    }
  }
  if (cached != context_.meta.attributes.end()) {
    context_.sink(AttributeCompleteEvent{entry_.attribute, cached->second.size, true, cached->second.empty});
    context_.counters.from_cache += 1;
    held_ = {};
    return false;
  }
  // Reached only without a cached file, so an entry lacking a URL is fine as long as its column is
  // cached.
  if (!entry_.url) {
    report_sync_error(context_, entry_.attribute, "offline", "manifest entry has no url");
    held_ = {};
    return false;
  }
  transfer_ = std::make_unique<fetch::Transfer>(
      context_.state.client(),
      fetch::column_request(*entry_.url, std::nullopt, progress_reporter(context_.sink, entry_.attribute)));
  return true;
}

// The lock is released last, so another sync waiting for this column looks only after the outcome
// was handled.
void SyncEntry::finish() {
  handle(fetch::column_outcome(transfer_->response(), entry_.attribute));
  transfer_.reset();
  held_ = {};
}

void SyncEntry::handle(fetch::FetchResult outcome) {
  if (!outcome.ok()) return report(outcome.error());
  auto& guards = context_.state.guards();
  struct Visitor {
    SyncEntry& self;
    GenerationGuards& guards;
    void operator()(fetch::NotModified&) const {
      report_sync_error(self.context_, self.entry_.attribute, "http", "unexpected 304");
    }
    void operator()(fetch::Expired&) const {
      report_sync_error(self.context_, self.entry_.attribute, "urlExpired", "presigned url expired");
    }
    void operator()(fetch::NotFound&) const {
      auto& c = self.context_;
      // A column that was not found is a result, not an error: it is recorded as empty, with size
      // 0 in the event.
      auto recorded = record_empty_attribute(guards, c.generation_dir, c.meta, self.entry_.attribute, self.entry_.key);
      if (!recorded.ok()) return self.report(recorded.error());
      c.sink(AttributeCompleteEvent{self.entry_.attribute, 0, false, true});
      c.counters.empty += 1;
    }
    void operator()(fetch::Fetched& fetched) const {
      auto& c = self.context_;
      // Checked before storing, so bytes that fail validation do not reach the generation.
      if (!fetch::validate_zlib(fetched.bytes)) {
        return report_sync_error(c, self.entry_.attribute, "http", "zlib validation failed");
      }
      auto stored = store_attribute_bytes(guards, c.generation_dir, c.meta, self.entry_.attribute, self.entry_.key,
                                          fetched.bytes, fetched.etag);
      if (!stored.ok()) return self.report(stored.error());
      c.sink(AttributeCompleteEvent{self.entry_.attribute, fetched.bytes.size(), false, false});
      c.counters.fetched += 1;
    }
  };
  std::visit(Visitor{*this, guards}, outcome.value());
}

void sync_entry(SyncContext& context, const ManifestEntry& entry) {
  SyncEntry step(context, entry);
  step.lock(true);
  if (!step.start()) return;
  fetch::TransferLoop loop;
  loop.add(step.transfer());
  // Only one transfer is in the loop, so the first non-empty result means this one is done.
  while (loop.wait_some(100).empty()) {
  }
  step.finish();
}

}  // namespace columnar::commands

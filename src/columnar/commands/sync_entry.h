// One entry of a manifest sync, in two halves around its download so that one
// thread can drive several downloads: start() takes the column's lock and answers
// from the run's meta or prepares the request; finish() records the outcome.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "columnar/columnar_state.h"
#include "columnar/commands/columnar_event.h"
#include "columnar/fetch/fetch_column.h"
#include "columnar/records.h"

namespace columnar::commands {

struct SyncCounters {
  std::uint32_t fetched = 0;
  std::uint32_t from_cache = 0;
  std::uint32_t empty = 0;
  std::uint32_t errors = 0;
};

// What one sync run shares with its entries. One thread drives a run, so the meta
// copy and the counters need no lock of their own.
struct SyncContext {
  ColumnarState& state;
  std::filesystem::path generation_dir;
  std::string database;
  std::int64_t export_version = 0;
  GenerationMeta meta;
  SyncCounters counters;
  EventSink sink;
};

void report_sync_error(SyncContext& context, const std::string& attribute, std::string kind, std::string message);

class SyncEntry {
 public:
  SyncEntry(SyncContext& context, ManifestEntry entry) : context_(context), entry_(std::move(entry)) {}

  // Takes the per-column lock; false while another holder has it (wait=false).
  bool lock(bool wait);
  // After lock(): true when a download is needed, whose request is then ready in
  // transfer(); false when the entry has already ended (cached, or no URL).
  bool start();
  fetch::Transfer& transfer() { return *transfer_; }
  // Records the finished download and releases the lock.
  void finish();
  const std::string& attribute() const { return entry_.attribute; }

 private:
  void handle(fetch::FetchResult outcome);
  void report(const ColumnarError& error) {
    report_sync_error(context_, entry_.attribute, fetch_error_kind_name(error), display_columnar_error(error));
  }

  SyncContext& context_;
  ManifestEntry entry_;
  std::shared_ptr<std::mutex> mutex_;
  std::unique_lock<std::mutex> held_;
  std::unique_ptr<fetch::Transfer> transfer_;
};

// The whole entry on the calling thread.
void sync_entry(SyncContext& context, const ManifestEntry& entry);

}  // namespace columnar::commands

// Rebuilds that column reads ask for: a device-local generation a read found unusable
// (its folder, meta or a column gone or damaged) is written again in the background,
// so that the columns come back without waiting for the next change to the database.
// One run per database segment is queued at a time.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "framework/core/app_handle.h"
#include "store/state/store_state.h"

namespace columnar::exporter {

class LocalRebuildRequests {
 public:
  // The patent documents' base URL the database's last patent rebuild was given; a
  // requested patent rebuild downloads with it, and without one downloads nothing.
  void remember_base_url(const std::string& db, const std::string& url);
  std::string base_url(const std::string& db);
  // False when the segment is queued already.
  bool enqueue(const std::string& segment);
  void done(const std::string& segment);

 private:
  std::mutex mutex_;
  std::set<std::string> queued_;
  std::map<std::string, std::string> base_urls_;
};

// What a segment names: "{id}_{kind}" is a records export when the store knows the
// database id before the kind; anything else is the patent export of that id.
struct RebuildTarget {
  std::string db;
  std::optional<std::string> kind;
  bool operator==(const RebuildTarget&) const = default;
};
RebuildTarget rebuild_target(store::state::StoreState& store, const std::string& segment);

// Registers the requests and sets the column cache's requester; the column cache and
// store states must be registered already.
void register_local_rebuild_requests(framework::AppHandle& app);

}  // namespace columnar::exporter

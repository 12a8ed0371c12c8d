// The column cache's shared state, one per process: the cache root, the HTTP client,
// the per-column locks, the revalidation times, and the guards that keep writers of
// one generation and the collection apart.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "columnar/generation_guards.h"
#include "columnar/http_client.h"
#include "columnar/keyed_locks.h"

namespace columnar {

class ColumnarState {
 public:
  // Creates the root with its parents; a failure to do so is left to the first write.
  explicit ColumnarState(std::filesystem::path root, HttpClientSettings settings = {});

  const std::filesystem::path& root() const { return root_; }
  const HttpClient& client() const { return client_; }

  // Keyed "{database}/{exportVersion}/{attribute}".
  KeyedLocks& column_locks() { return column_locks_; }
  static std::string column_lock_key(std::string_view database, std::int64_t export_version,
                                     std::string_view attribute);

  std::optional<std::int64_t> last_revalidated(const std::string& database);
  void set_last_revalidated(const std::string& database, std::int64_t at);

  GenerationGuards& guards() { return guards_; }

  // Asks for a rebuild of a device-local database segment ("{id}" for patents,
  // "{id}_{kind}" for records) whose generation a read found unusable. Nothing happens
  // until the store's rebuild sets the requester; it must not block.
  using LocalRebuildRequester = std::function<void(const std::string& segment)>;
  void set_local_rebuild_requester(LocalRebuildRequester requester);
  void request_local_rebuild(const std::string& segment);
  // One rebuild of a (database, kind) at a time, from its reads to its record.
  KeyedLocks& rebuild_locks() { return rebuild_locks_; }

 private:
  std::filesystem::path root_;
  HttpClient client_;
  KeyedLocks column_locks_;
  std::mutex revalidated_mutex_;
  std::unordered_map<std::string, std::int64_t> last_revalidated_;
  GenerationGuards guards_;
  KeyedLocks rebuild_locks_;
  std::mutex requester_mutex_;
  LocalRebuildRequester local_rebuild_requester_;
};

}  // namespace columnar

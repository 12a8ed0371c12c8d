/*
 * Creates the cache root and guards two pieces of shared data, the revalidation times and the
 * rebuild callback, each with its own mutex.
 */
#include "columnar/columnar_state.h"

#include <system_error>

#include <fmt/format.h>

namespace columnar {

ColumnarState::ColumnarState(std::filesystem::path root, HttpClientSettings settings)
    : root_(std::move(root)), client_(settings) {
  std::error_code ignored;
  std::filesystem::create_directories(root_, ignored);
}

std::string ColumnarState::column_lock_key(std::string_view database, std::int64_t export_version,
                                           std::string_view attribute) {
  // Database "d", version 7 and attribute "status" give "d/7/status", so the same column of two
  // generations has two locks.
  return fmt::format("{}/{}/{}", database, export_version, attribute);
}

std::optional<std::int64_t> ColumnarState::last_revalidated(const std::string& database) {
  std::lock_guard lock(revalidated_mutex_);
  auto it = last_revalidated_.find(database);
  if (it == last_revalidated_.end()) return std::nullopt;
  return it->second;
}

void ColumnarState::set_last_revalidated(const std::string& database, std::int64_t at) {
  std::lock_guard lock(revalidated_mutex_);
  last_revalidated_[database] = at;
}

void ColumnarState::set_local_rebuild_requester(LocalRebuildRequester requester) {
  std::lock_guard lock(requester_mutex_);
  local_rebuild_requester_ = std::move(requester);
}

void ColumnarState::request_local_rebuild(const std::string& segment) {
  LocalRebuildRequester requester;
  {
    // Copied under the lock and called after its release, so a slow requester holds up no other
    // caller and one that sets a new requester does not deadlock.
    std::lock_guard lock(requester_mutex_);
    requester = local_rebuild_requester_;
  }
  if (requester) requester(segment);
}

}  // namespace columnar

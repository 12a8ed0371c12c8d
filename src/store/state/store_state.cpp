// Store state: paths, the registry check and id reservations.
#include "store/state/store_state.h"

namespace store::state {

StoreError missing_database_file(std::string_view id) {
  return StoreError::io("the file of local database " + std::string(id) + " is missing");
}

StoreState::StoreState(std::filesystem::path root, ResearchDatabaseSeam seam)
    : root_(std::move(root)), research_(std::move(seam)) {}

std::filesystem::path StoreState::database_path(std::string_view id) const {
  return local_dir() / (std::string(id) + ".sqlite");
}

// Trashed rows count as known, since the query ignores deletedAt. with_database calls this with
// the connections lock held, and taking the registry lock second keeps the lock order.
Result<bool> StoreState::registry_knows(std::string_view id) {
  return with_registry([&](Connection& registry) -> Result<bool> {
    TRY_ASSIGN(auto stmt, registry.prepare_cached("SELECT COUNT(*) FROM databases WHERE id = ?1"));
    TRY_ASSIGN(int64_t n, stmt.query_row({id}, [](const sqlite::Row& row) { return row.int64(0); }));
    return n > 0;
  });
}

std::optional<StoreState::Reservation> StoreState::reserve_id(std::string_view id) {
  std::lock_guard<std::mutex> lock(reserved_mutex_);
  // A false second means the id is already held; testing and claiming are one step under the lock.
  if (!reserved_ids_.insert(std::string(id)).second) return std::nullopt;
  return std::optional<Reservation>(std::in_place, this, std::string(id));
}

// Runs from the Reservation destructor and takes reserved_mutex_ itself, so no reservation may be
// dropped while that mutex is held.
void StoreState::release_id(const std::string& id) {
  std::lock_guard<std::mutex> lock(reserved_mutex_);
  reserved_ids_.erase(id);
}

}  // namespace store::state

// The one shared object through which the program reaches the store's SQLite files:
// app.sqlite, local/registry.sqlite and one local/<id>.sqlite per research database.
//
// Each kind of connection sits behind a lock of its own, taken by its runner for the
// whole call (first-use open and migration included):
//   connections (research databases) may be held while registry is taken;
//   registry is never held while connections is taken;
//   app is never held together with another lock.
// A connection is opened on first use and kept for the rest of the run.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "store/common/path_segment.h"
#include "store/common/store_result.h"
#include "store/registry/databases.h"
#include "store/registry/registry_migrations.h"
#include "store/schema/app_db.h"
#include "store/sqlite/schema_open.h"
#include "store/state/guarded.h"
#include "store/state/import_cancels.h"
#include "store/state/research_seam.h"

namespace store::state {

using sqlite::Connection;
using ConnectionMap = std::unordered_map<std::string, Connection>;

// "the file of local database {id} is missing"
StoreError missing_database_file(std::string_view id);

class StoreState {
 public:
  StoreState(std::filesystem::path root, ResearchDatabaseSeam seam);

  const std::filesystem::path& root() const { return root_; }
  // Set once by the start-up pass, before the state is shared.
  const std::optional<std::filesystem::path>& columnar_root() const { return columnar_root_; }
  void set_columnar_root(std::filesystem::path path) { columnar_root_ = std::move(path); }
  const ResearchDatabaseSeam& research() const { return research_; }

  std::filesystem::path local_dir() const { return root_ / "local"; }
  // The id is not checked here; callers check it first.
  std::filesystem::path database_path(std::string_view id) const;
  std::filesystem::path patents_blob_dir() const { return root_ / "blobs" / "patents"; }
  std::filesystem::path media_blob_dir() const { return root_ / "blobs" / "media"; }
  std::filesystem::path media_blob_path(std::string_view name) const { return media_blob_dir() / name; }

  // op: (Connection&) -> Result<T>. The runners return the operation's result, or
  // their own error (lock, or the open's error; the slot then stays empty).
  template <typename F>
  auto with_app_db(F&& op) -> std::invoke_result_t<F, Connection&>;
  template <typename F>
  auto with_registry(F&& op) -> std::invoke_result_t<F, Connection&>;
  // Checks the id, requires a registry row (trashed or not), opens the file on first
  // use and runs op with the connections lock held.
  template <typename F>
  auto with_database(std::string_view id, F&& op) -> std::invoke_result_t<F, Connection&>;

  // For the operations that add or drop whole databases.
  Guarded<ConnectionMap>& connections() { return connections_; }

  // Claims an id for a create or import until the returned reservation is dropped;
  // false when another create or import holds it.
  class Reservation;
  std::optional<Reservation> reserve_id(std::string_view id);

  // The stop flags of running imports (guards itself).
  ImportCancels& import_cancels() { return import_cancels_; }

 private:
  template <typename F>
  auto with_slot(Guarded<std::optional<Connection>>& slot, const std::filesystem::path& path,
                 schema::Migrations migrations, F&& op) -> std::invoke_result_t<F, Connection&>;
  Result<bool> registry_knows(std::string_view id);
  void release_id(const std::string& id);

  std::filesystem::path root_;
  std::optional<std::filesystem::path> columnar_root_;
  ResearchDatabaseSeam research_;
  Guarded<std::optional<Connection>> app_db_;
  Guarded<ConnectionMap> connections_;
  Guarded<std::optional<Connection>> registry_db_;
  std::mutex reserved_mutex_;  // taken alone, never with another lock
  std::unordered_set<std::string> reserved_ids_;
  ImportCancels import_cancels_;
};

class StoreState::Reservation {
 public:
  Reservation(StoreState* state, std::string id) : state_(state), id_(std::move(id)) {}
  Reservation(Reservation&& other) noexcept : state_(std::exchange(other.state_, nullptr)), id_(other.id_) {}
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;
  Reservation& operator=(Reservation&&) = delete;
  ~Reservation() {
    if (state_) state_->release_id(id_);
  }

 private:
  StoreState* state_;
  std::string id_;
};

template <typename F>
auto StoreState::with_slot(Guarded<std::optional<Connection>>& slot, const std::filesystem::path& path,
                           schema::Migrations migrations, F&& op) -> std::invoke_result_t<F, Connection&> {
  return slot.with([&](std::optional<Connection>& connection) -> std::invoke_result_t<F, Connection&> {
    if (!connection) {
      TRY_ASSIGN(auto opened, schema::open(path, migrations));
      connection.emplace(std::move(opened));
    }
    return op(*connection);
  });
}

template <typename F>
auto StoreState::with_app_db(F&& op) -> std::invoke_result_t<F, Connection&> {
  return with_slot(app_db_, root_ / "app.sqlite", schema::APP_MIGRATIONS, std::forward<F>(op));
}

template <typename F>
auto StoreState::with_registry(F&& op) -> std::invoke_result_t<F, Connection&> {
  return with_slot(registry_db_, local_dir() / "registry.sqlite", registry::REGISTRY_MIGRATIONS,
                   std::forward<F>(op));
}

template <typename F>
auto StoreState::with_database(std::string_view id, F&& op) -> std::invoke_result_t<F, Connection&> {
  TRY_VOID(check_path_segment(id));
  return connections_.with([&](ConnectionMap& map) -> std::invoke_result_t<F, Connection&> {
    // Asked on every call: a purged database must not be reached through a
    // connection that is still cached.
    TRY_ASSIGN(bool known, registry_knows(id));
    if (!known) return base::Err(registry::unknown_database(id));
    auto it = map.find(std::string(id));
    if (it == map.end()) {
      // Only create and import make research database files: a registered database
      // whose file has gone is reported, not silently recreated empty.
      std::filesystem::path path = database_path(id);
      std::error_code ec;
      if (!std::filesystem::exists(path, ec)) return base::Err(missing_database_file(id));
      TRY_ASSIGN(auto opened, research_.open_database(path));
      it = map.insert_or_assign(std::string(id), std::move(opened)).first;
    }
    return op(it->second);
  });
}

}  // namespace store::state

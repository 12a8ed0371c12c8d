// Research database files: create, trash, restore, purge.
#include "store/state/database_files.h"

#include "store/common/clock.h"
#include "store/common/new_id.h"
#include "store/registry/folders.h"

namespace store::state {
namespace {

// Keeps three things in step for each research database: its registry row, its open connection and
// its files. Creation writes the files first and the row after them, so an early failure can be
// undone by removing files; purging goes the other way, from row to connection to files. A folder
// purge collects ids and one stamp, then purges each database with that stamp as the fence, which
// spares a database whose deletedAt has changed since.
constexpr const char* kCompanionSuffixes[] = {"", "-wal", "-shm"};

// Errors are dropped on purpose: this runs after the row and the database files are gone, and a
// leftover folder does not turn the purge into a failure.
void remove_tree_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace

Result<void> keep_connection(StoreState& state, const std::string& id, Connection connection) {
  return state.connections().with([&](ConnectionMap& map) -> Result<void> {
    map.insert_or_assign(id, std::move(connection));
    return base::Ok();
  });
}

Result<void> remove_database_files(const std::filesystem::path& path) {
  for (const char* suffix : kCompanionSuffixes) {
    std::filesystem::path file = path;
    file += suffix;
    std::error_code ec;
    // An absent file makes remove return false with no error set, so it is skipped. A real error
    // ends the loop at once, leaving the later suffixes untried.
    if (!std::filesystem::remove(file, ec) && ec && ec != std::errc::no_such_file_or_directory) {
      return base::Err(StoreError::io(ec.message()));
    }
  }
  return base::Ok();
}

Result<registry::DatabaseEntry> create_database(StoreState& state, std::string_view name,
                                               std::string_view org) {
  const std::string id = localdb::new_id();
  // Stays in scope until the function returns, so it spans the file removal, the setup and the
  // registration; a second creation under the same id is turned away before it touches any file.
  auto reservation = state.reserve_id(id);
  if (!reservation) return base::Err(StoreError::io("local database " + id + " is being created already"));
  const int64_t now = now_unix_ms();
  const std::filesystem::path path = state.database_path(id);
  // Never build on a leftover file of the same name.
  TRY_VOID(remove_database_files(path));
  // Closes the connection (if any) before its files go; the original error is the one
  // to report, so a failing removal is not.
  auto fail = [&](StoreError error, std::optional<Connection> open = std::nullopt)
      -> Result<registry::DatabaseEntry> {
    open.reset();
    (void)remove_database_files(path);
    return base::Err(std::move(error));
  };

  auto opened = state.research().open_database(path);
  if (!opened.ok()) return fail(std::move(opened).error());
  Connection connection = std::move(opened).value();
  auto init = localdb::init_research_database(connection, id, name, org, state.research().write_creation_event);
  if (!init.ok()) return fail(std::move(init).error(), std::move(connection));

  registry::DatabaseEntry entry;
  entry.id = id;
  entry.name = std::string(name);
  entry.created_at = entry.updated_at = now;
  // Registered only after the first documents are in the file, so a failed setup leaves no row
  // behind.
  auto registered = state.with_registry(
      [&](Connection& registry) { return registry::insert_registry_database(registry, entry); });
  if (!registered.ok()) return fail(std::move(registered).error(), std::move(connection));
  // The row exists from here on; a poisoned lock leaves file and row, and the next
  // use of the id opens the file again.
  TRY_VOID(keep_connection(state, id, std::move(connection)));
  return entry;
}

Result<int64_t> trash_database(StoreState& state, std::string_view id) {
  TRY_VOID(check_path_segment(id));
  return state.with_registry([&](Connection& registry) {
    return registry::trash_registry_database(registry, id, now_unix_ms());
  });
}

Result<bool> restore_database(StoreState& state, std::string_view id) {
  TRY_VOID(check_path_segment(id));
  return state.with_registry(
      [&](Connection& registry) { return registry::restore_registry_database(registry, id); });
}

Result<bool> purge_database(StoreState& state, std::string_view id, std::optional<int64_t> fence) {
  TRY_VOID(check_path_segment(id));
  // The connections lock is held through every removal, so nothing reopens the
  // database in between.
  return state.connections().with([&](ConnectionMap& map) -> Result<bool> {
    TRY_ASSIGN(bool deleted, state.with_registry([&](Connection& registry) -> Result<bool> {
      TRY_ASSIGN(auto stmt, registry.prepare("SELECT deletedAt FROM databases WHERE id = ?1"));
      TRY_ASSIGN(auto row, stmt.query_optional({id}, [](const sqlite::Row& r) { return r.optional_int64(0); }));
      // No row and no fence still answers true, so a repeated purge goes on to remove files that
      // an earlier one left after deleting the row. With a fence there is no stamp to match, and
      // nothing is touched.
      if (!row) return !fence;
      // The outer optional says whether the row exists, the inner one whether deletedAt is set.
      // With a fence of 500, a stamp of 500 goes on, while 700 or NULL answers false. Without a
      // fence, even a database that is not in the trash is deleted.
      if (fence && (!*row || **row != *fence)) return false;
      TRY_VOID(registry.execute("DELETE FROM databases WHERE id = ?1", {id}));
      return true;
    }));
    if (!deleted) return false;
    map.erase(std::string(id));  // closes its connection before the files go
    TRY_VOID(remove_database_files(state.database_path(id)));
    remove_tree_quietly(state.media_blob_path(id));
    if (const auto& columnar = state.columnar_root()) {
      // For the id "abc" the folders removed are abc, abc_paper and abc_standard.
      const std::string name(id);
      remove_tree_quietly(*columnar / name);
      remove_tree_quietly(*columnar / (name + "_paper"));
      remove_tree_quietly(*columnar / (name + "_standard"));
    }
    return true;
  });
}

Result<std::vector<std::string>> purge_folder(StoreState& state, std::string_view folder,
                                              std::optional<int64_t> fence) {
  TRY_ASSIGN(auto collected, state.with_registry([&](Connection& registry) {
    return registry::collect_folder_purge(registry, folder, fence);
  }));
  std::vector<std::string> purged;
  if (!collected) return purged;
  for (const auto& id : collected->databases) {
    // Each database is purged under its own locking, after the collecting call has returned, so
    // its stamp is checked again here. A mismatch only leaves the id out of the result; an error
    // ends the whole purge.
    TRY_ASSIGN(bool deleted, purge_database(state, id, collected->stamp));
    if (deleted) purged.push_back(id);
  }
  // The folder goes last: if a database fails above, the folder is still there for another
  // attempt.
  TRY_VOID(state.with_registry([&](Connection& registry) {
    return registry::delete_folder(registry, folder, collected->stamp);
  }));
  return purged;
}

}  // namespace store::state

// Database rows of the registry.
#include "store/registry/databases.h"

#include "store/common/clock.h"
#include "store/registry/folders.h"

namespace store::registry {
namespace {

using sqlite::Row;

// Maintains the registry's database rows: insert or refresh, trash, restore and move. Trash and
// restore first read the row's trash state, which tells three cases apart: no row, a live row
// without a stamp, and a trashed row with one. A stamp in deletedAt is what marks a row as
// trashed, and a row without a parent sits at the root. Restore and move consult the folder
// functions so that a database does not end up in a missing or trashed folder.
struct TrashState {
  std::optional<int64_t> deleted_at;
  std::optional<std::string> parent;
};

Result<std::optional<TrashState>> read_trash_state(Connection& registry, std::string_view id) {
  TRY_ASSIGN(auto stmt, registry.prepare("SELECT deletedAt, parent FROM databases WHERE id = ?1"));
  return stmt.query_optional({id}, [](const Row& row) -> Result<TrashState> {
    TrashState state;
    TRY_ASSIGN(state.deleted_at, row.optional_int64(0));
    TRY_ASSIGN(state.parent, row.optional_text(1));
    return state;
  });
}

}  // namespace

StoreError unknown_database(std::string_view id) {
  return StoreError::io("unknown local database: " + std::string(id));
}

Result<void> insert_registry_database(Connection& registry, const DatabaseEntry& e) {
  // The conflict clause leaves parent and pinned alone, so refreshing a row cannot undo a move or
  // a pin. The entry's deleted_at is not written at all.
  TRY_VOID(registry.execute(
      "INSERT INTO databases (id, name, parent, pinned, numPatents, numProducts, numPapers, "
      "numStandards, created_at, updated_at)\n"
      "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)\n"
      "         ON CONFLICT(id) DO UPDATE SET name = excluded.name, updated_at = excluded.updated_at,\n"
      "           numPatents = excluded.numPatents, numProducts = excluded.numProducts,\n"
      "           numPapers = excluded.numPapers, numStandards = excluded.numStandards",
      {e.id, e.name, e.parent, e.pinned ? 1 : 0, e.counts.patent, e.counts.product, e.counts.paper,
       e.counts.standard, e.created_at, e.updated_at}));
  return base::Ok();
}

Result<int64_t> trash_registry_database(Connection& registry, std::string_view id, int64_t stamp) {
  TRY_ASSIGN(auto state, read_trash_state(registry, id));
  if (!state) return base::Err(unknown_database(id));
  // The first stamp wins: a row trashed at 500 and trashed again at 900 stays at 500, and 500 is
  // returned. Folder restore and purge match by equal stamps, so overwriting it would change which
  // group the row belongs to.
  if (state->deleted_at) return *state->deleted_at;
  TRY_VOID(registry.execute("UPDATE databases SET deletedAt = ?2 WHERE id = ?1", {id, stamp}));
  return stamp;
}

Result<bool> restore_registry_database(Connection& registry, std::string_view id) {
  TRY_ASSIGN(auto state, read_trash_state(registry, id));
  if (!state) return base::Err(unknown_database(id));
  // A live row is left untouched, whatever the state of its folder.
  if (!state->deleted_at) return false;
  if (state->parent) {
    TRY_ASSIGN(int64_t live, live_folder_count(registry, *state->parent));
    // Clearing the stamp and the parent in one statement avoids a live database inside a trashed
    // folder. Only this branch changes updated_at; a restore in place keeps it.
    if (live == 0) {
      TRY_VOID(registry.execute(
          "UPDATE databases SET deletedAt = NULL, parent = NULL, updated_at = ?2 WHERE id = ?1",
          {id, now_unix_ms()}));
      return true;
    }
  }
  TRY_VOID(registry.execute("UPDATE databases SET deletedAt = NULL WHERE id = ?1", {id}));
  return false;
}

Result<void> move_registry_database(Connection& registry, std::string_view id,
                                    const std::optional<std::string>& folder) {
  // Checked before the update, so a bad target leaves the row where it was. Without a folder the
  // parent becomes NULL, which is the root.
  if (folder) TRY_VOID(require_live_folder(registry, *folder));
  TRY_VOID(registry.execute("UPDATE databases SET parent = ?2, updated_at = ?3 WHERE id = ?1",
                            {id, folder, now_unix_ms()}));
  return base::Ok();
}

}  // namespace store::registry

// Folder operations of the registry, with breadth-first sub-tree walks.
#include "store/registry/folders.h"

#include <unordered_set>

#include "store/common/clock.h"
#include "store/common/new_id.h"
#include "store/sqlite/transaction.h"

namespace store::registry {
namespace {

using sqlite::Row;

// Manages the folder tree of the registry: checks, insert, rename, move, trash, restore and purge.
// Sub-trees are walked breadth first with a work list that grows while it is being read. Trash
// gathers the live sub-folders and writes one stamp on them and their databases; restore and purge
// later recognise the group by that equal stamp. Purging takes two calls: collect_folder_purge
// detaches what does not belong and returns the databases with the stamp, then delete_folder
// removes the row if that stamp still holds.
Result<int64_t> count(Connection& registry, std::string_view sql, std::string_view id) {
  TRY_ASSIGN(auto stmt, registry.prepare(sql));
  return stmt.query_row({id}, [](const Row& row) { return row.int64(0); });
}

// Reads one optional integer column of the folder's row; none when there is no row.
Result<std::optional<std::optional<int64_t>>> folder_stamp(Connection& registry, std::string_view id) {
  // The outer optional says whether the row exists, the inner one whether it is trashed: no row, a
  // live row and a trashed row are three different answers.
  TRY_ASSIGN(auto stmt, registry.prepare("SELECT deletedAt FROM folders WHERE id = ?1"));
  return stmt.query_optional({id}, [](const Row& row) { return row.optional_int64(0); });
}

// A breadth-first work list: each folder once, in the order found.
class WorkList {
 public:
  explicit WorkList(std::string_view first) { add(std::string(first)); }
  void add(std::string id) {
    // The insert copies the id into the set, so it can still be moved into the list afterwards. A
    // repeated id is dropped, which keeps a walk finite.
    if (seen_.insert(id).second) ids_.push_back(std::move(id));
  }
  std::size_t size() const { return ids_.size(); }
  // The reference goes stale once add makes the vector grow. The walks therefore index again with
  // work[i] after adding, and read size() on every pass to reach new ids.
  const std::string& operator[](std::size_t i) const { return ids_[i]; }

 private:
  std::vector<std::string> ids_;
  std::unordered_set<std::string> seen_;
};

}  // namespace

Result<void> require_folder(Connection& registry, std::string_view id) {
  TRY_ASSIGN(int64_t n, count(registry, "SELECT COUNT(*) FROM folders WHERE id = ?1", id));
  if (n == 0) return base::Err(StoreError::io(std::string(kFolderNotFound)));
  return base::Ok();
}

Result<int64_t> live_folder_count(Connection& registry, std::string_view id) {
  // Gives 0 both for a missing folder and for a trashed one; callers treat the two alike.
  return count(registry, "SELECT COUNT(*) FROM folders WHERE id = ?1 AND deletedAt IS NULL", id);
}

Result<void> require_live_folder(Connection& registry, std::string_view id) {
  TRY_ASSIGN(int64_t n, live_folder_count(registry, id));
  if (n == 0) return base::Err(StoreError::io(std::string(kFolderNotFound)));
  return base::Ok();
}

Result<std::vector<RegistryChild>> registry_children(Connection& registry, ChildTable table,
                                                     std::string_view folder) {
  // Only these two fixed texts ever reach the statement.
  std::string_view sql = table == ChildTable::Folders
                             ? "SELECT id, deletedAt FROM folders WHERE parent = ?1"
                             : "SELECT id, deletedAt FROM databases WHERE parent = ?1";
  TRY_ASSIGN(auto stmt, registry.prepare_cached(sql));
  // The rows are read into a vector before returning, so callers can update the same tables while
  // going through the children.
  return stmt.query_all({folder}, [](const Row& row) -> Result<RegistryChild> {
    RegistryChild child;
    TRY_ASSIGN(child.id, row.text(0));
    TRY_ASSIGN(child.deleted_at, row.optional_int64(1));
    return child;
  });
}

Result<FolderEntry> insert_folder(Connection& registry, std::string_view name,
                                  const std::optional<std::string>& parent) {
  // A trashed parent is refused too, since the new folder would be live inside the trash.
  if (parent) TRY_VOID(require_live_folder(registry, *parent));
  FolderEntry entry;
  entry.created_at = entry.updated_at = now_unix_ms();
  entry.id = localdb::new_id();
  entry.name = std::string(name);
  entry.parent = parent;
  TRY_VOID(registry.execute(
      "INSERT INTO folders (id, name, parent, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5)",
      {entry.id, entry.name, entry.parent, entry.created_at, entry.updated_at}));
  return entry;
}

Result<void> rename_folder(Connection& registry, std::string_view id, std::string_view name) {
  TRY_VOID(require_folder(registry, id));
  TRY_VOID(registry.execute("UPDATE folders SET name = ?2, updated_at = ?3 WHERE id = ?1",
                            {id, name, now_unix_ms()}));
  return base::Ok();
}

Result<void> move_folder(Connection& registry, std::string_view id,
                         const std::optional<std::string>& parent) {
  TRY_VOID(require_folder(registry, id));
  if (parent) {
    TRY_VOID(require_live_folder(registry, *parent));
    // Walk up from the target; meeting the moved folder means a move into its own
    // sub-tree. The tree has no cycles, so the walk ends at the root.
    std::optional<std::string> current = *parent;
    while (current) {
      // Suppose B is in A and C is in B. Moving A into C visits C, then B, then A, and fails
      // there. Moving a folder into itself fails on the first pass.
      if (*current == id) return base::Err(StoreError::io(std::string(kFolderIntoItself)));
      // Makes a missing ancestor fail with the folder-not-found message before its parent is
      // queried. Ancestors above the target may be trashed; only the target must be live.
      TRY_VOID(require_folder(registry, *current));
      TRY_ASSIGN(auto stmt, registry.prepare("SELECT parent FROM folders WHERE id = ?1"));
      TRY_ASSIGN(current, stmt.query_row({*current}, [](const Row& row) { return row.optional_text(0); }));
    }
  }
  TRY_VOID(registry.execute("UPDATE folders SET parent = ?2, updated_at = ?3 WHERE id = ?1",
                            {id, parent, now_unix_ms()}));
  return base::Ok();
}

Result<int64_t> trash_folder(Connection& registry, std::string_view id, int64_t stamp) {
  TRY_VOID(require_folder(registry, id));
  TRY_ASSIGN(auto existing, folder_stamp(registry, id));
  // Trashing again changes nothing and returns the earlier stamp, so the group it was trashed with
  // stays intact.
  if (existing && *existing) return **existing;
  TRY_ASSIGN(auto tx, registry.transaction());
  WorkList work(id);
  for (std::size_t i = 0; i < work.size(); ++i) {
    TRY_ASSIGN(auto children, registry_children(registry, ChildTable::Folders, work[i]));
    for (auto& child : children) {
      // Sub-folders already in the trash keep their own stamp and sub-tree.
      if (!child.deleted_at) work.add(std::move(child.id));
    }
  }
  // The whole sub-tree is known before the first stamp is written. The IS NULL conditions protect
  // earlier stamps: with the folder trashed at 900, a database trashed at 500 keeps 500 and is not
  // brought back when the folder is restored.
  for (std::size_t i = 0; i < work.size(); ++i) {
    TRY_VOID(registry.execute("UPDATE folders SET deletedAt = ?2 WHERE id = ?1 AND deletedAt IS NULL",
                              {work[i], stamp}));
    TRY_VOID(registry.execute(
        "UPDATE databases SET deletedAt = ?2 WHERE parent = ?1 AND deletedAt IS NULL", {work[i], stamp}));
  }
  TRY_VOID(tx.commit());
  return stamp;
}

Result<bool> restore_folder(Connection& registry, std::string_view id) {
  TRY_VOID(require_folder(registry, id));
  TRY_ASSIGN(auto stmt, registry.prepare("SELECT deletedAt, parent FROM folders WHERE id = ?1"));
  struct Row2 {
    std::optional<int64_t> stamp;
    std::optional<std::string> parent;
  };
  TRY_ASSIGN(Row2 row, stmt.query_row({id}, [](const Row& r) -> Result<Row2> {
    Row2 out;
    TRY_ASSIGN(out.stamp, r.optional_int64(0));
    TRY_ASSIGN(out.parent, r.optional_text(1));
    return out;
  }));
  // A live folder has nothing to restore and is not moved, even if its parent is trashed.
  if (!row.stamp) return false;
  const int64_t stamp = *row.stamp;
  TRY_ASSIGN(auto tx, registry.transaction());
  WorkList work(id);
  for (std::size_t i = 0; i < work.size(); ++i) {
    TRY_ASSIGN(auto children, registry_children(registry, ChildTable::Folders, work[i]));
    for (auto& child : children) {
      // An empty stamp does not equal a number, so live children are passed over along with those
      // trashed at another time.
      if (child.deleted_at == stamp) work.add(std::move(child.id));
    }
  }
  for (std::size_t i = 0; i < work.size(); ++i) {
    TRY_VOID(registry.execute("UPDATE folders SET deletedAt = NULL WHERE id = ?1 AND deletedAt = ?2",
                              {work[i], stamp}));
    TRY_VOID(registry.execute(
        "UPDATE databases SET deletedAt = NULL WHERE parent = ?1 AND deletedAt = ?2", {work[i], stamp}));
  }
  bool moved = false;
  // Needed when a sub-folder is restored on its own while its parent stays in the trash: it goes
  // to the root. Inside the transaction, so the move and the cleared stamps take effect together.
  if (row.parent) {
    TRY_ASSIGN(int64_t live, live_folder_count(registry, *row.parent));
    if (live == 0) {
      TRY_VOID(registry.execute("UPDATE folders SET parent = NULL, updated_at = ?2 WHERE id = ?1",
                                {id, now_unix_ms()}));
      moved = true;
    }
  }
  TRY_VOID(tx.commit());
  return moved;
}

Result<std::optional<FolderPurge>> collect_folder_purge(Connection& registry, std::string_view id,
                                                        std::optional<int64_t> fence) {
  TRY_ASSIGN(auto existing, folder_stamp(registry, id));
  if (!existing) return std::optional<FolderPurge>();
  const std::optional<int64_t> stamp = *existing;
  // With a fence, the folder must still carry exactly that stamp. A folder restored or trashed
  // anew in the meantime yields nothing, and so does a live one.
  if (fence && (!stamp || *stamp != *fence)) return std::optional<FolderPurge>();
  const int64_t now = now_unix_ms();
  TRY_ASSIGN(auto tx, registry.transaction());
  // A live folder takes its whole sub-tree; a trashed one only what it trashed.
  auto belongs = [&](const RegistryChild& child) { return !stamp || child.deleted_at == stamp; };
  FolderPurge purge{stamp, {}};
  WorkList work(id);
  for (std::size_t i = 0; i < work.size(); ++i) {
    TRY_ASSIGN(auto folders, registry_children(registry, ChildTable::Folders, work[i]));
    for (auto& child : folders) {
      if (belongs(child)) {
        work.add(std::move(child.id));
      } else {
        // The detached folder is not added to the work list, so its own contents stay in it
        // untouched.
        TRY_VOID(registry.execute("UPDATE folders SET parent = NULL, updated_at = ?2 WHERE id = ?1",
                                  {child.id, now}));
      }
    }
    TRY_ASSIGN(auto databases, registry_children(registry, ChildTable::Databases, work[i]));
    for (auto& child : databases) {
      if (belongs(child)) {
        // Databases are only listed here, not deleted; the caller gets their ids.
        purge.databases.push_back(std::move(child.id));
      } else {
        TRY_VOID(registry.execute("UPDATE databases SET parent = NULL, updated_at = ?2 WHERE id = ?1",
                                  {child.id, now}));
      }
    }
  }
  TRY_VOID(tx.commit());
  return std::optional<FolderPurge>(std::move(purge));
}

Result<void> delete_folder(Connection& registry, std::string_view id, std::optional<int64_t> stamp) {
  // An empty stamp deletes the row whatever its state. Otherwise the row goes only if it still
  // carries the stamp, so a folder restored since the purge was collected is kept.
  TRY_VOID(registry.execute("DELETE FROM folders WHERE id = ?1 AND (?2 IS NULL OR deletedAt = ?2)",
                            {id, stamp}));
  return base::Ok();
}

}  // namespace store::registry

// Registry listings: databases, folders, tags with their links.
#include "store/registry/listings.h"

#include <unordered_map>

namespace store::registry {

using sqlite::Row;

// Reads the registry's databases, folders and tags into entry records, newest created first.
// Trashed databases and folders are included with their stamp, so telling live from trashed is
// left to the reader of the list. Columns are read by position, so a change to a SELECT list must
// be matched in the row function below it. An error in a single column fails the whole listing.
Result<std::vector<DatabaseEntry>> list_databases(Connection& registry) {
  TRY_ASSIGN(auto stmt, registry.prepare_cached(
                            "SELECT id, name, pinned, numPatents, numProducts, numPapers, numStandards, "
                            "created_at, updated_at, parent, deletedAt\n"
                            "         FROM databases ORDER BY created_at DESC"));
  return stmt.query_all({}, [](const Row& row) -> Result<DatabaseEntry> {
    DatabaseEntry e;
    TRY_ASSIGN(e.id, row.text(0));
    TRY_ASSIGN(e.name, row.text(1));
    // The insert stores pinned as 1 or 0, which is read back here as a boolean.
    TRY_ASSIGN(e.pinned, row.boolean(2));
    TRY_ASSIGN(e.counts.patent, row.int64(3));
    TRY_ASSIGN(e.counts.product, row.int64(4));
    TRY_ASSIGN(e.counts.paper, row.int64(5));
    TRY_ASSIGN(e.counts.standard, row.int64(6));
    TRY_ASSIGN(e.created_at, row.int64(7));
    TRY_ASSIGN(e.updated_at, row.int64(8));
    TRY_ASSIGN(e.parent, row.optional_text(9));
    TRY_ASSIGN(e.deleted_at, row.optional_int64(10));
    return e;
  });
}

Result<std::vector<FolderEntry>> list_folders(Connection& registry) {
  TRY_ASSIGN(auto stmt, registry.prepare_cached(
                            "SELECT id, name, parent, created_at, updated_at, deletedAt FROM folders "
                            "ORDER BY created_at DESC"));
  return stmt.query_all({}, [](const Row& row) -> Result<FolderEntry> {
    FolderEntry e;
    TRY_ASSIGN(e.id, row.text(0));
    TRY_ASSIGN(e.name, row.text(1));
    // Empty for a folder at the root; a parent id is passed on without checking that its row
    // exists or is live.
    TRY_ASSIGN(e.parent, row.optional_text(2));
    TRY_ASSIGN(e.created_at, row.int64(3));
    TRY_ASSIGN(e.updated_at, row.int64(4));
    TRY_ASSIGN(e.deleted_at, row.optional_int64(5));
    return e;
  });
}

Result<std::vector<TagEntry>> list_tags(Connection& registry) {
  // Two scans whatever the number of tags: the links are grouped first.
  std::unordered_map<std::string, std::vector<std::string>> links;
  // There is no ORDER BY, so the order of databases within a tag is not fixed.
  TRY_ASSIGN(auto link_stmt, registry.prepare_cached("SELECT tag, database FROM tag_databases"));
  TRY_VOID(link_stmt.for_each({}, [&](const Row& row) -> Result<void> {
    TRY_ASSIGN(std::string tag, row.text(0));
    auto& ids = links[tag];
    TRY_ASSIGN(std::string database, row.text(1));
    ids.push_back(std::move(database));
    return base::Ok();
  }));
  TRY_ASSIGN(auto tag_stmt, registry.prepare_cached(
                                "SELECT id, name, color, created_at, updated_at FROM tags "
                                "ORDER BY created_at DESC"));
  return tag_stmt.query_all({}, [&](const Row& row) -> Result<TagEntry> {
    TagEntry e;
    TRY_ASSIGN(e.id, row.text(0));
    // Each group is moved out rather than copied, then erased because its vector has been emptied.
    // A tag without links keeps an empty list, and links whose tag has no row are dropped with the
    // map.
    if (auto it = links.find(e.id); it != links.end()) {
      e.databases = std::move(it->second);
      links.erase(it);
    }
    TRY_ASSIGN(e.name, row.text(1));
    TRY_ASSIGN(e.color, row.text(2));
    TRY_ASSIGN(e.created_at, row.int64(3));
    TRY_ASSIGN(e.updated_at, row.int64(4));
    return e;
  });
}

}  // namespace store::registry

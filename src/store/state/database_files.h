// Whole research databases with their files: create, trash, restore, purge, and the
// purge of a folder of databases.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/registry/entries.h"
#include "store/state/store_state.h"

namespace store::state {

// A new database at the root: a fresh file with its first documents (written in one
// transaction), its registry row, and its connection kept open. On any failure before
// the registry row exists, the files are removed again.
Result<registry::DatabaseEntry> create_database(StoreState& state, std::string_view name,
                                               std::string_view org);
// The trash stamp in effect (an earlier one stays).
Result<int64_t> trash_database(StoreState& state, std::string_view id);
// True when the database was moved to the root (its folder is gone or trashed).
Result<bool> restore_database(StoreState& state, std::string_view id);
// Deletes the registry row (only when the fence, if given, equals its trash stamp),
// then the connection, the file with its -wal and -shm companions, the media folder
// and the column caches. False when the fence did not match.
Result<bool> purge_database(StoreState& state, std::string_view id, std::optional<int64_t> fence);
// The ids of the databases deleted, in order of deletion.
Result<std::vector<std::string>> purge_folder(StoreState& state, std::string_view folder,
                                              std::optional<int64_t> fence);

// Keeps a freshly opened connection under the id, closing any it replaces.
Result<void> keep_connection(StoreState& state, const std::string& id, Connection connection);

// Removes <path>, <path>-wal and <path>-shm; absent files are skipped.
Result<void> remove_database_files(const std::filesystem::path& path);

}  // namespace store::state

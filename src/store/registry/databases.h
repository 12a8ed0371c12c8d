// Registry rows of research databases: insert or refresh, trash, restore, move.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/common/store_result.h"
#include "store/registry/entries.h"
#include "store/sqlite/connection.h"

namespace store::registry {

using sqlite::Connection;

// "unknown local database: {id}"
StoreError unknown_database(std::string_view id);

// Inserts the row; an existing row gets the entry's name, updated_at and counts only
// (its created_at, parent, pinned and deletedAt stay).
Result<void> insert_registry_database(Connection& registry, const DatabaseEntry& entry);
// The stamp in effect: the given one, or the earlier one of a trashed row.
Result<int64_t> trash_registry_database(Connection& registry, std::string_view id, int64_t stamp);
// True when the database had to go to the root (its folder is gone or trashed).
Result<bool> restore_registry_database(Connection& registry, std::string_view id);
Result<void> move_registry_database(Connection& registry, std::string_view id,
                                    const std::optional<std::string>& folder);

}  // namespace store::registry

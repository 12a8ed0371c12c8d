// The three registry listings the interface shows, newest first.
#pragma once

#include <vector>

#include "store/common/store_result.h"
#include "store/registry/entries.h"
#include "store/sqlite/connection.h"

namespace store::registry {

using sqlite::Connection;

// Trashed databases included (they carry deletedAt).
Result<std::vector<DatabaseEntry>> list_databases(Connection& registry);
// Trashed folders included.
Result<std::vector<FolderEntry>> list_folders(Connection& registry);
// Each tag with the ids of its databases.
Result<std::vector<TagEntry>> list_tags(Connection& registry);

}  // namespace store::registry

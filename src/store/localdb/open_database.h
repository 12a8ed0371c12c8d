// Opening a research database file (`local/<id>.sqlite`) for the store state and the
// file operations: created when missing, migrated to the current schema, journal
// installed, patents found unreadable in an earlier run queued for fetching again.
#pragma once

#include <filesystem>

#include "store/localdb/types.h"

namespace store::localdb {

// Parent folders and a missing file are created. On a failure after the migrations
// the connection is closed and nothing is kept, so the next use tries again.
Result<ResearchDbConnection> open_database(const std::filesystem::path& path);

}  // namespace store::localdb

// Opening a store file: connection settings, then its migrations by user_version.
//
// A migration list is an ordered, fixed list of SQL scripts; migration k (from 1) is
// applied when the file's user_version is below k, in a transaction of its own that
// also sets user_version to k. A failure in migration k therefore leaves version k-1
// and nothing of migration k, and the next open resumes at k. A file whose version is
// above the list's length was written by a newer program: it opens without migrations,
// with a warning in the log.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "store/common/store_result.h"
#include "store/sqlite/connection.h"

namespace store::schema {

using Migrations = std::span<const std::string_view>;

// SQLite retries a locked file this long before a statement fails as busy.
inline constexpr int kBusyTimeoutMs = 5000;

// Creates missing parent folders, opens the file (created when missing), sets the busy
// timeout, WAL journal, synchronous NORMAL and foreign keys, then migrates it.
Result<sqlite::Connection> open(const std::filesystem::path& path,
                                                  Migrations migrations);

// Applies the pending migrations of the list.
Result<void> run_migrations(sqlite::Connection& connection, Migrations migrations);

// The file's user_version.
Result<int64_t> user_version(sqlite::Connection& connection);

}  // namespace store::schema

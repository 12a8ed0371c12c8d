// The heap part of a Connection (internal to the SQLite layer).
#pragma once

#include <sqlite3.h>

#include <string>

#include "store/common/store_error.h"
#include "store/sqlite/statement_cache.h"

namespace store::sqlite::detail {

struct ConnectionCore {
  sqlite3* db = nullptr;
  StatementCache cache;

  ~ConnectionCore() {
    cache.clear();
    // close_v2 never fails for a busy handle; errors while closing are of no use.
    if (db) sqlite3_close_v2(db);
  }
};

// The store error for the last failure on this connection.
inline StoreError last_error(sqlite3* db) { return StoreError::sqlite(sqlite3_errmsg(db)); }

}  // namespace store::sqlite::detail

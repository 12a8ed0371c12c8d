// Deferred transactions with rollback unless committed.
#include "store/sqlite/transaction.h"

#include <sqlite3.h>

#include "store/sqlite/connection_core.h"

namespace store::sqlite {

Transaction::~Transaction() {
  // Nothing useful can be done with a failing rollback here; SQLite has already
  // rolled back on the errors that make ROLLBACK itself fail.
  if (db_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

Result<void> Transaction::commit() {
  sqlite3* db = db_;
  if (!db) return base::Err(StoreError::sqlite("transaction already finished"));
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    StoreError error = detail::last_error(db);
    // A failed COMMIT (deferred constraint, busy) leaves the transaction open.
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    db_ = nullptr;
    return base::Err(std::move(error));
  }
  db_ = nullptr;
  return base::Ok();
}

}  // namespace store::sqlite

// A deferred transaction: the write lock is taken at the first write, not at BEGIN.
//
// Left without commit (an early error return), it rolls back; a failing rollback is
// ignored then. A failing COMMIT also rolls back and reports the commit's error. It
// must not outlive its connection.
#pragma once

#include "store/sqlite/row.h"

struct sqlite3;

namespace store::sqlite {

class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {}
  Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();

  Result<void> commit();

 private:
  sqlite3* db_;  // null once committed
};

}  // namespace store::sqlite

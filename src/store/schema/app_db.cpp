// Key-value and optimistic-insert operations on app.sqlite.
#include "store/schema/app_db.h"

#include "store/common/clock.h"
#include "store/sqlite/transaction.h"

namespace store::schema {

using sqlite::Row;

// Reads and writes two independent tables: key-value preferences, and the optimistic inserts of
// each research database. The statements go through the connection's statement cache, so repeated
// calls reuse compiled SQL. Single-row changes stand alone, while replacing a database's set spans
// several statements and needs a transaction.
Result<std::optional<std::string>> kv_get(Connection& db, std::string_view key) {
  TRY_ASSIGN(auto stmt, db.prepare_cached("SELECT value FROM kv WHERE key = ?1"));
  return stmt.query_optional({key}, [](const Row& row) { return row.text(0); });
}

Result<void> kv_set(Connection& db, std::string_view key, std::string_view value) {
  // On an existing key the row is updated in place; "excluded" names the values the insert tried
  // to write.
  TRY_VOID(db.execute_cached(
      "INSERT INTO kv (key, value, updated_at) VALUES (?1, ?2, ?3)\n"
      "         ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at",
      {key, value, now_unix_ms()}));
  return base::Ok();
}

Result<void> kv_delete(Connection& db, std::string_view key) {
  TRY_VOID(db.execute_cached("DELETE FROM kv WHERE key = ?1", {key}));
  return base::Ok();
}

Result<std::vector<std::string>> optimistic_list(Connection& db, std::string_view database) {
  TRY_ASSIGN(auto stmt,
             db.prepare_cached("SELECT pub FROM optimistic WHERE database = ?1 AND kind = 'insert'"));
  return stmt.query_all({database}, [](const Row& row) { return row.text(0); });
}

Result<void> optimistic_replace(Connection& db, std::string_view database,
                                const std::vector<std::string>& pubs) {
  TRY_ASSIGN(auto tx, db.transaction());
  // With an empty list this delete is the whole change, leaving the database without rows.
  TRY_VOID(db.execute_cached("DELETE FROM optimistic WHERE database = ?1", {database}));
  const int64_t now = now_unix_ms();
  // Prepared once and run for each number with fresh values. A repeated number violates the
  // (database, kind, pub) primary key and returns before the commit.
  TRY_ASSIGN(auto insert, db.prepare_cached("INSERT INTO optimistic (database, kind, pub, created_at) "
                                            "VALUES (?1, 'insert', ?2, ?3)"));
  for (const auto& pub : pubs) TRY_VOID(insert.execute({database, pub, now}));
  return tx.commit();
}

}  // namespace store::schema

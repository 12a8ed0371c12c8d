// Store file opening and the user_version migration runner.
#include "store/sqlite/schema_open.h"

#include <fmt/format.h>

#include <system_error>

#include "base/log/log.h"
#include "store/sqlite/pragma.h"
#include "store/sqlite/transaction.h"

namespace store::schema {
namespace {

const base::log::Logger kLog = base::log::logger("store::schema");

Result<void> configure(sqlite::Connection& connection) {
  TRY_VOID(connection.set_busy_timeout_ms(kBusyTimeoutMs));
  // The pragma answers with the resulting mode, so it runs as a query.
  TRY_ASSIGN(sqlite::Statement wal, connection.prepare("PRAGMA journal_mode=WAL"));
  TRY_VOID(wal.query_row({}, [](const sqlite::Row&) -> store::Result<bool> { return true; }));
  TRY_VOID(sqlite::pragma_update_text(connection, "synchronous", "NORMAL"));
  TRY_VOID(sqlite::pragma_update_text(connection, "foreign_keys", "ON"));
  return base::Ok();
}

Result<void> apply(sqlite::Connection& connection, std::string_view script,
                                     std::size_t version) {
  TRY_ASSIGN(sqlite::Transaction tx, connection.transaction());
  TRY_VOID(connection.execute_batch(script));
  TRY_VOID(sqlite::pragma_update_int(connection, "user_version", static_cast<int64_t>(version)));
  return tx.commit();
}

}  // namespace

Result<int64_t> user_version(sqlite::Connection& connection) {
  TRY_ASSIGN(sqlite::Statement stmt, connection.prepare("PRAGMA user_version"));
  return stmt.query_row({}, [](const sqlite::Row& row) { return row.int64(0); });
}

Result<void> run_migrations(sqlite::Connection& connection, Migrations migrations) {
  TRY_ASSIGN(int64_t current, user_version(connection));
  auto newest = static_cast<int64_t>(migrations.size());
  if (current > newest) {
    // Written by a newer program: used as it is, so that a downgrade keeps the store
    // working. Its version stays, and the newer program finds its file unchanged.
    kLog.warn("[local] database schema version {} is newer than this version of Vantrelo knows ({}); opening it "
              "without migrations",
              current, newest);
    return base::Ok();
  }
  for (std::size_t k = static_cast<std::size_t>(current) + 1; k <= migrations.size(); ++k) {
    TRY_VOID(apply(connection, migrations[k - 1], k));
  }
  return base::Ok();
}

Result<sqlite::Connection> open(const std::filesystem::path& path,
                                                  Migrations migrations) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return base::Err(StoreError::io(ec.message()));
  }
  TRY_ASSIGN(sqlite::Connection connection, sqlite::Connection::open(path));
  // On any failure below the connection is dropped, which closes it.
  TRY_VOID(configure(connection));
  TRY_VOID(run_migrations(connection, migrations));
  return connection;
}

}  // namespace store::schema

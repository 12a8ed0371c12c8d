// Opening a SQLite connection, preparing statements and running batches.
#include "store/sqlite/connection.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include "store/sqlite/connection_core.h"
#include "store/sqlite/transaction.h"

namespace store::sqlite {
namespace {

// Opens SQLite files, compiles statements and runs batches on the handle held in the connection's
// heap core. Single statements pass through prepare_one, either directly or after a miss in the
// statement cache, and are then run by Statement; batches go straight to sqlite3_exec.
// Transactions begin as a batch and receive the same raw handle.
constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kReadOnlyFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// Compiles the first statement of the text and refuses a second one. Comments and
// blanks after the first statement are allowed.
Result<sqlite3_stmt*> prepare_one(sqlite3* db, std::string_view sql, unsigned flags) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &stmt, &tail);
  if (rc != SQLITE_OK) return base::Err(detail::last_error(db));
  // SQLite reports success with a null statement for empty or comment-only text.
  if (!stmt) return base::Err(StoreError::sqlite("SQL text holds no statement"));
  std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
  if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
    // Compiling the rest tells a comment from a statement: "SELECT 1; -- note" yields no second
    // statement and passes, "SELECT 1; SELECT 2" yields one and is refused, and a rest that does
    // not compile is refused too.
    sqlite3_stmt* second = nullptr;
    int rc2 = sqlite3_prepare_v2(db, rest.data(), static_cast<int>(rest.size()), &second, nullptr);
    bool has_second = rc2 != SQLITE_OK || second != nullptr;
    sqlite3_finalize(second);
    if (has_second) {
      sqlite3_finalize(stmt);
      return base::Err(StoreError::sqlite("Multiple statements provided"));
    }
  }
  return stmt;
}

}  // namespace

Connection::Connection(std::unique_ptr<detail::ConnectionCore> core) : core_(std::move(core)) {}
// Defined here because the header only declares ConnectionCore, and unique_ptr needs the full type
// to destroy it. A moved-from Connection holds no core, so its other methods must not be called.
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

Result<Connection> Connection::open(const std::filesystem::path& path, Mode mode) {
  auto core = std::make_unique<detail::ConnectionCore>();
  int flags = mode == Mode::ReadOnly ? kReadOnlyFlags : kOpenFlags;
  int rc = sqlite3_open_v2(path.c_str(), &core->db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A handle is returned even on most failures; it carries the message.
    std::string message = core->db ? sqlite3_errmsg(core->db) : sqlite3_errstr(rc);
    return base::Err(StoreError::sqlite(std::move(message)));
  }
  sqlite3_extended_result_codes(core->db, 1);
  return Connection(std::move(core));
}

Result<void> Connection::execute_batch(std::string_view sql) {
  std::string text(sql);  // sqlite3_exec needs a terminated string
  char* message = nullptr;
  int rc = sqlite3_exec(core_->db, text.c_str(), nullptr, nullptr, &message);
  // The batch opens no transaction itself, so statements that finished before the failing one keep
  // their effect unless the caller has a transaction open.
  if (rc != SQLITE_OK) {
    std::string error = message ? message : sqlite3_errmsg(core_->db);
    sqlite3_free(message);
    return base::Err(StoreError::sqlite(std::move(error)));
  }
  return base::Ok();
}

Result<Statement> Connection::prepare(std::string_view sql) {
  TRY_ASSIGN(sqlite3_stmt * stmt, prepare_one(core_->db, sql, 0));
  return Statement(stmt, nullptr, {});
}

Result<Statement> Connection::prepare_cached(std::string_view sql) {
  if (sqlite3_stmt* stmt = core_->cache.take(sql)) return Statement(stmt, &core_->cache, std::string(sql));
  // The persistent flag tells SQLite that the statement will be kept for long, so it avoids using
  // its small lookaside memory for it.
  TRY_ASSIGN(sqlite3_stmt * stmt, prepare_one(core_->db, sql, SQLITE_PREPARE_PERSISTENT));
  return Statement(stmt, &core_->cache, std::string(sql));
}

Result<int64_t> Connection::execute(std::string_view sql, Params params) {
  TRY_ASSIGN(Statement stmt, prepare(sql));
  return stmt.execute(params);
}

Result<int64_t> Connection::execute_cached(std::string_view sql, Params params) {
  TRY_ASSIGN(Statement stmt, prepare_cached(sql));
  return stmt.execute(params);
}

Result<Transaction> Connection::transaction() {
  // DEFERRED takes no lock until the first read or write. SQLite refuses a BEGIN inside an open
  // transaction, so these calls cannot nest.
  TRY_VOID(execute_batch("BEGIN DEFERRED"));
  return Transaction(core_->db);
}

Result<void> Connection::set_busy_timeout_ms(int milliseconds) {
  if (sqlite3_busy_timeout(core_->db, milliseconds) != SQLITE_OK) {
    return base::Err(detail::last_error(core_->db));
  }
  return base::Ok();
}

// SQLite turns autocommit off between BEGIN and the matching COMMIT or ROLLBACK.
bool Connection::in_transaction() const { return sqlite3_get_autocommit(core_->db) == 0; }
std::size_t Connection::cached_statement_count() const { return core_->cache.size(); }
sqlite3* Connection::handle() const { return core_->db; }

std::string quote_sql_literal(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    // Backslashes pass unchanged, since SQLite string literals give them no special meaning.
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace store::sqlite

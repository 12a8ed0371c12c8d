// A SQLite connection of the store, with its statement cache.
//
// Opened read-write (created when missing), URI names accepted, and without SQLite's
// per-connection mutex: the owner serialises all use (the store state's locks do).
// Closing finalizes the cached statements first. Connection::open only opens the
// file; store::schema::open adds the store's pragmas and migrations.
//
// Every failure is a store error of kind sqlite carrying SQLite's own message, or
// one of the access-layer texts ("Query returned no rows", "Wrong number of
// parameters passed to query. Got {}, needed {}", "Multiple statements provided",
// "Execute returned results - did you mean to call query?").
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "store/sqlite/statement.h"
#include "store/sqlite/transaction.h"

struct sqlite3;

namespace store::sqlite {


namespace detail {
struct ConnectionCore;
}

class Connection {
 public:
  enum class Mode {
    ReadWriteCreate,  // the store's own opens
    ReadOnly,         // a look at a file that must not be created or changed
  };
  static Result<Connection> open(const std::filesystem::path& path, Mode mode = Mode::ReadWriteCreate);

  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  ~Connection();

  // Several statements, no parameters, stopping at the first failure.
  Result<void> execute_batch(std::string_view sql);
  // Compiles exactly one statement (a second one in the text is refused).
  Result<Statement> prepare(std::string_view sql);
  // The same, reusing the cached statement of this exact text when there is one.
  Result<Statement> prepare_cached(std::string_view sql);
  // prepare + Statement::execute; the number of rows changed.
  Result<int64_t> execute(std::string_view sql, Params params = {});
  Result<int64_t> execute_cached(std::string_view sql, Params params = {});

  // "BEGIN DEFERRED"; see Transaction.
  Result<Transaction> transaction();

  Result<void> set_busy_timeout_ms(int milliseconds);

  bool in_transaction() const;
  std::size_t cached_statement_count() const;
  sqlite3* handle() const;

 private:
  explicit Connection(std::unique_ptr<detail::ConnectionCore> core);
  // Heap-held so that statements and transactions keep a stable pointer to it when
  // the Connection value itself moves.
  std::unique_ptr<detail::ConnectionCore> core_;
};

// Quotes a text as a SQL string literal ('it''s').
std::string quote_sql_literal(std::string_view value);

}  // namespace store::sqlite

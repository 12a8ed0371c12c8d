// One prepared statement, and the ways the store runs it.
//
// A Statement is either owned (finalized when dropped) or borrowed from its connection's
// statement cache (reset, bindings cleared and handed back when dropped). It must not
// outlive the Connection it came from, and like the connection it is used by one
// thread at a time.
//
// Every run binds exactly as many values as the statement has parameters; a different
// count fails before anything runs. A run that ends, succeeds or fails leaves the
// statement reset, its bindings cleared.
//
// A run (execute, the queries) lets SQLite read its texts and blobs in place, since
// they outlive it: a value of hundreds of MB is not copied once more for the
// statement. Values bound by bind() for later steps are copied.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/sqlite/param.h"
#include "store/sqlite/row.h"

namespace store::sqlite {

namespace detail {
class StatementCache;
}

class Statement {
 public:
  Statement(sqlite3_stmt* stmt, detail::StatementCache* cache, std::string cache_key);
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  int parameter_count() const;
  // Clears earlier bindings and binds the values in order from ?1. A count other than
  // the statement's fails first, naming the values considered: binding stops one past
  // the last parameter, so a longer list counts as the parameter count plus one.
  Result<void> bind(Params params) { return bind_values(std::span<const Param>(params.begin(), params.size())); }
  Result<void> bind_values(std::span<const Param> values) { return bind_with(values, Binding::Copied); }
  // One step: true when it produced a row (read it with row()), false when done.
  Result<bool> step();
  Row row() const { return Row(stmt_); }
  void reset();

  // Binds, steps once and resets; the number of rows changed. A statement that
  // yields a row is an error: run those as queries.
  Result<int64_t> execute(Params params = {}) {
    return execute_values(std::span<const Param>(params.begin(), params.size()));
  }
  Result<int64_t> execute_values(std::span<const Param> values);

  // Binds, steps once and maps the first row; no row is "Query returned no rows".
  // map: (const Row&) -> Result<T>.
  template <typename F>
  auto query_row(Params params, F&& map) -> std::invoke_result_t<F, const Row&>;

  // As query_row, but no row is an empty answer.
  template <typename F>
  auto query_optional(Params params, F&& map)
      -> Result<std::optional<typename std::invoke_result_t<F, const Row&>::value_type>>;

  // Every row in the order SQLite yields it. fn: (const Row&) -> Result<void>; its
  // first error ends the iteration and is returned.
  template <typename F>
  Result<void> for_each(Params params, F&& fn);

  // Every row mapped. map: (const Row&) -> Result<T>.
  template <typename F>
  auto query_all(Params params, F&& map)
      -> Result<std::vector<typename std::invoke_result_t<F, const Row&>::value_type>>;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  // Copied: SQLite keeps its own copy. Borrowed: SQLite refers to the caller's bytes,
  // which must stay until the run's guard clears the bindings.
  enum class Binding { Copied, Borrowed };
  Result<void> bind_with(std::span<const Param> values, Binding binding);
  Result<void> bind_borrowed(Params params) {
    return bind_with(std::span<const Param>(params.begin(), params.size()), Binding::Borrowed);
  }
  // Resets the statement and clears its bindings when a run leaves scope, whichever
  // way it leaves: no binding outlives the values it borrowed.
  struct ResetGuard {
    Statement* statement;
    ~ResetGuard() { statement->end_run(); }
  };
  void end_run();
  void release();

  sqlite3_stmt* stmt_ = nullptr;
  detail::StatementCache* cache_ = nullptr;
  std::string cache_key_;
};

template <typename F>
auto Statement::query_row(Params params, F&& map) -> std::invoke_result_t<F, const Row&> {
  ResetGuard guard{this};
  TRY_VOID(bind_borrowed(params));
  TRY_ASSIGN(bool has_row, step());
  if (!has_row) return base::Err(StoreError::sqlite("Query returned no rows"));
  return std::forward<F>(map)(row());
}

template <typename F>
auto Statement::query_optional(Params params, F&& map)
    -> Result<std::optional<typename std::invoke_result_t<F, const Row&>::value_type>> {
  using T = typename std::invoke_result_t<F, const Row&>::value_type;
  ResetGuard guard{this};
  TRY_VOID(bind_borrowed(params));
  TRY_ASSIGN(bool has_row, step());
  if (!has_row) return std::optional<T>();
  TRY_ASSIGN(T value, std::forward<F>(map)(row()));
  return std::optional<T>(std::move(value));
}

template <typename F>
Result<void> Statement::for_each(Params params, F&& fn) {
  ResetGuard guard{this};
  TRY_VOID(bind_borrowed(params));
  while (true) {
    TRY_ASSIGN(bool has_row, step());
    if (!has_row) return base::Ok();
    TRY_VOID(fn(row()));
  }
}

template <typename F>
auto Statement::query_all(Params params, F&& map)
    -> Result<std::vector<typename std::invoke_result_t<F, const Row&>::value_type>> {
  using T = typename std::invoke_result_t<F, const Row&>::value_type;
  std::vector<T> out;
  TRY_VOID(for_each(params, [&](const Row& r) -> Result<void> {
    TRY_ASSIGN(T value, map(r));
    out.push_back(std::move(value));
    return base::Ok();
  }));
  return out;
}

}  // namespace store::sqlite

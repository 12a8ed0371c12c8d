// Document list reads with a parameter list of any length.
#include "store/localdb/query_docs.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "store/localdb/documents.h"

namespace store::localdb {
namespace {

// Binds the list by position as the access layer binds its own lists.
Result<void> bind_all(sqlite::Statement& statement, std::span<const sqlite::Param> params) {
  // Every slot has to be matched by one value before anything is bound: SQLite reads an unbound
  // parameter as NULL, so a short list would run and quietly return wrong rows. A statement with
  // three parameters and a list of two fails here with "Got 2, needed 3".
  int needed = statement.parameter_count();
  if (static_cast<std::size_t>(needed) != params.size()) {
    return base::Err(StoreError::sqlite(
        fmt::format("Wrong number of parameters passed to query. Got {}, needed {}", params.size(), needed)));
  }
  sqlite3_stmt* stmt = statement.handle();
  // SQLite keeps bindings across a reset, so a statement out of the cache may still hold the
  // values of its last run.
  sqlite3_clear_bindings(stmt);
  // SQLite numbers parameters from 1, not 0.
  int index = 1;
  for (const auto& p : params) {
    int rc = SQLITE_OK;
    switch (p.type()) {
      case sqlite::Param::Type::Null: rc = sqlite3_bind_null(stmt, index); break;
      case sqlite::Param::Type::Integer: rc = sqlite3_bind_int64(stmt, index, p.integer()); break;
      case sqlite::Param::Type::Real: rc = sqlite3_bind_double(stmt, index, p.real()); break;
      case sqlite::Param::Type::Text:
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the bytes need not outlive this
        // call.
        rc = sqlite3_bind_text64(stmt, index, p.text().data(), p.text().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      case sqlite::Param::Type::Blob:
        // An empty blob may have a null data pointer, which sqlite3_bind_blob64 would bind as
        // NULL; a zeroblob of length 0 stays a blob.
        rc = p.blob().empty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                              : sqlite3_bind_blob64(stmt, index, p.blob().data(), p.blob().size(), SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK) return base::Err(StoreError::sqlite(sqlite3_errmsg(sqlite3_db_handle(stmt))));
    ++index;
  }
  return base::Ok();
}

}  // namespace

Result<Json> query_docs(ResearchDbConnection& db, std::string_view sql, std::span<const sqlite::Param> params) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare_cached(sql));
  Json docs = Json::array();
  // The reading sits in a lambda so that an early return from a failed bind, step or parse leaves
  // only the lambda and still reaches the reset below.
  auto run = [&]() -> Result<void> {
    TRY_VOID(bind_all(statement, params));
    while (true) {
      TRY_ASSIGN(bool has_row, statement.step());
      if (!has_row) return base::Ok();
      TRY_ASSIGN(std::string text, statement.row().text(0));
      TRY_ASSIGN(Json doc, parse_doc(text));
      docs.push_back(std::move(doc));
    }
  };
  auto result = run();
  // Reset before the result is looked at: a cached statement left in the middle of its rows would
  // keep its read open.
  statement.reset();
  if (!result) return base::Err(std::move(result).error());
  return docs;
}

Result<Json> query_docs(ResearchDbConnection& db, std::string_view sql, sqlite::Params params) {
  // The explicit span selects the other overload; passing params on as it is would call this one
  // again.
  return query_docs(db, sql, std::span<const sqlite::Param>(params.begin(), params.size()));
}

}  // namespace store::localdb

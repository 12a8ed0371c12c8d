// Binding, stepping and releasing prepared statements.
#include "store/sqlite/statement.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "store/sqlite/connection_core.h"

namespace store::sqlite {

// Runs SQL through a prepared SQLite handle that is finalized or handed to a cache once the object
// lets go of it. Values go in through bind_with, step reports whether a row is ready, and
// execute_values joins the two for SQL that yields no rows. Its guard, like those in the query
// templates, calls end_run on every way out, so borrowed bytes are unbound while the caller's
// values still exist. A null stmt_ marks an object that was moved from or released.
Statement::Statement(sqlite3_stmt* stmt, detail::StatementCache* cache, std::string cache_key)
    : stmt_(stmt), cache_(cache), cache_key_(std::move(cache_key)) {}

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      cache_(std::exchange(other.cache_, nullptr)),
      cache_key_(std::move(other.cache_key_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // Lets go of the current handle first, since overwriting stmt_ would leak it. Without the self
    // check, a self-move would release the handle it should keep.
    release();
    stmt_ = std::exchange(other.stmt_, nullptr);
    cache_ = std::exchange(other.cache_, nullptr);
    cache_key_ = std::move(other.cache_key_);
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (!stmt_) return;
  if (cache_) {
    cache_->give_back(std::move(cache_key_), stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
}

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

namespace {

// A text that ends in a NUL byte and holds none is bound with its length left to
// SQLite, which then marks it terminated: the functions that want a terminated string
// (the JSON ones in indexes and triggers) read it in place instead of copying it each.
bool bind_as_c_string(const Param& p) {
  const std::string_view text = p.text();
  // With length -1 SQLite reads up to the first NUL, so a text of 'a', NUL, 'b' would be cut to
  // 'a'; such a text takes the sized call instead.
  return p.terminated() && text.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()) &&
         std::memchr(text.data(), '\0', text.size()) == nullptr;
}

}  // namespace

Result<void> Statement::bind_with(std::span<const Param> params, Binding binding) {
  auto needed = static_cast<std::size_t>(parameter_count());
  if (params.size() != needed) {
    // The cap shows in the message: with two parameters, five values give "Got 3, needed 2", while
    // one value gives "Got 1, needed 2".
    return base::Err(StoreError::sqlite(fmt::format("Wrong number of parameters passed to query. Got {}, needed {}",
                                                    std::min(params.size(), needed + 1), needed)));
  }
  // SQLite refuses to bind to a statement that is mid-run, so the reset comes first; it keeps old
  // values, hence the separate clear.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  const sqlite3_destructor_type keep = binding == Binding::Borrowed ? SQLITE_STATIC : SQLITE_TRANSIENT;
  int index = 1;
  for (const Param& p : params) {
    int rc = SQLITE_OK;
    switch (p.type()) {
      case Param::Type::Null: rc = sqlite3_bind_null(stmt_, index); break;
      case Param::Type::Integer: rc = sqlite3_bind_int64(stmt_, index, p.integer()); break;
      case Param::Type::Real: rc = sqlite3_bind_double(stmt_, index, p.real()); break;
      case Param::Type::Text:
        rc = bind_as_c_string(p)
                 ? sqlite3_bind_text(stmt_, index, p.text().data(), -1, keep)
                 : sqlite3_bind_text64(stmt_, index, p.text().data(), p.text().size(), keep, SQLITE_UTF8);
        break;
      case Param::Type::Blob:
        // A zero-length blob must still bind as a blob, not as NULL.
        rc = p.blob().empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                              : sqlite3_bind_blob64(stmt_, index, p.blob().data(), p.blob().size(), keep);
        break;
    }
    if (rc != SQLITE_OK) return base::Err(detail::last_error(sqlite3_db_handle(stmt_)));
    ++index;
  }
  return base::Ok();
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return base::Err(detail::last_error(sqlite3_db_handle(stmt_)));
}

// Bindings survive this, so the same values can be stepped through again; end_run drops them too.
void Statement::reset() { sqlite3_reset(stmt_); }

void Statement::end_run() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Result<int64_t> Statement::execute_values(std::span<const Param> params) {
  // Declared before the bind, so a bind that fails halfway is cleared as well.
  ResetGuard guard{this};
  TRY_VOID(bind_with(params, Binding::Borrowed));
  TRY_ASSIGN(bool has_row, step());
  if (has_row) {
    return base::Err(StoreError::sqlite("Execute returned results - did you mean to call query?"));
  }
  return static_cast<int64_t>(sqlite3_changes64(sqlite3_db_handle(stmt_)));
}

}  // namespace store::sqlite

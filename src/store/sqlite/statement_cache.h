// The per-connection cache of prepared statements, keyed by the exact SQL text.
//
// Holds only idle statements: a statement taken out is absent until its Statement
// hands it back, so two users of one SQL text never share a handle. Least recently
// returned statements are finalized first once the cache is full.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3_stmt;

namespace store::sqlite::detail {

class StatementCache {
 public:
  // Enough for the statements one command family runs in a loop (document get and
  // put, key-value access, per-table statements) without re-preparing them.
  static constexpr std::size_t kCapacity = 16;

  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() { clear(); }

  // The idle statement for this SQL text, or null.
  sqlite3_stmt* take(std::string_view sql);
  // Takes a statement back: reset, bindings cleared, most recently used.
  void give_back(std::string sql, sqlite3_stmt* stmt);
  // Finalizes every idle statement.
  void clear();
  std::size_t size() const { return entries_.size(); }

 private:
  std::list<std::pair<std::string, sqlite3_stmt*>> entries_;  // front: most recent
};

}  // namespace store::sqlite::detail

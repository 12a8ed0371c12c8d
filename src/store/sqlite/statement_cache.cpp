// LRU cache of idle prepared statements.
#include "store/sqlite/statement_cache.h"

#include <sqlite3.h>

namespace store::sqlite::detail {

sqlite3_stmt* StatementCache::take(std::string_view sql) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == sql) {
      sqlite3_stmt* stmt = it->second;
      entries_.erase(it);
      return stmt;
    }
  }
  return nullptr;
}

void StatementCache::give_back(std::string sql, sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  // The same text may have been prepared twice while one copy was out; keep one.
  if (sqlite3_stmt* twin = take(sql)) sqlite3_finalize(twin);
  entries_.emplace_front(std::move(sql), stmt);
  while (entries_.size() > kCapacity) {
    sqlite3_finalize(entries_.back().second);
    entries_.pop_back();
  }
}

void StatementCache::clear() {
  for (auto& entry : entries_) sqlite3_finalize(entry.second);
  entries_.clear();
}

}  // namespace store::sqlite::detail

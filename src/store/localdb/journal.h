// The per-connection change journal: temporary tables `tracking` (one flag) and
// `journal` (one row per tracked row change), filled by 30 temporary triggers while
// the flag is 1. Temporary objects are private to a connection, so every connection
// installs them again.
#pragma once

#include <cstdint>
#include <string>

#include "store/localdb/types.h"

namespace store::localdb {

// The installation script: idempotent (IF NOT EXISTS; an existing flag row is kept).
const std::string& journal_install_script();

// Runs the installation script as one batch.
Result<void> install_journal(ResearchDbConnection& db);

// The flag row read through a prepared "SELECT enabled FROM tracking".
Result<int64_t> query_tracking_enabled(sqlite::Statement& statement);

// "SELECT enabled FROM tracking" on the connection.
Result<int64_t> tracking_enabled(ResearchDbConnection& db);
// "UPDATE tracking SET enabled = ?1".
Result<void> set_tracking_enabled(ResearchDbConnection& db, int64_t value);
// "DELETE FROM journal".
Result<void> clear_journal(ResearchDbConnection& db);

// Pauses the flag for writes that must stay out of the undo operation, keeping the
// value it had so that resume() puts exactly that back (tracked mutation or not).
// A pause that is never resumed is undone by the caller's rollback.
class TrackingPause {
 public:
  static Result<TrackingPause> begin(ResearchDbConnection& db);
  Result<void> resume();

 private:
  TrackingPause(ResearchDbConnection& db, int64_t saved) : db_(&db), saved_(saved) {}
  ResearchDbConnection* db_;
  int64_t saved_;
};

}  // namespace store::localdb

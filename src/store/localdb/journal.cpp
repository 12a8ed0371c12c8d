// Journal installation script and the tracking flag protocol.
#include "store/localdb/journal.h"

#include <fmt/format.h>

#include <string_view>

namespace store::localdb {
namespace {

// Shared by every trigger. Only the exact value 1 lets them fire; with another value, or with no
// flag row (the subquery is then NULL), changes go unrecorded.
constexpr std::string_view kGuard = "WHEN (SELECT enabled FROM tracking) = 1";

// Builds SQL text, not a value: row is NEW or OLD and key is the id column, so ("NEW", "pub")
// begins json_object('pub', NEW.pub, 'seq', NEW.seq. The doc column is not part of the image.
std::string record_image(std::string_view row, std::string_view key) {
  return fmt::format(
      "json_object('{1}', {0}.{1}, 'seq', {0}.seq, 'added_at', {0}.added_at, 'corpus', {0}.corpus, "
      "'deletedAt', {0}.deletedAt)",
      row, key);
}

// In the snapshot insert trigger, "from" is the newest older snapshot and "head" the version
// reached by the deltas. Inserting version 20 beside snapshots 5 and 12, with a last delta at
// version 15 holding 3 steps, gives from 12 and head 18. Either is null when there is no such row.
std::string build_script() {
  std::string s;
  s += "CREATE TEMP TABLE IF NOT EXISTS tracking (enabled INTEGER NOT NULL);\n";
  // Tracking starts switched off. The table must hold exactly one row, since the guard and the
  // flag functions read and write it without a key.
  s += "INSERT INTO tracking (enabled) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM tracking);\n";
  // SQLite assigns seq by itself in rising order, so it gives the order of the changes. A NULL
  // before marks an insert, a NULL after marks a delete.
  s += "CREATE TEMP TABLE IF NOT EXISTS journal (\n"
       "  seq INTEGER PRIMARY KEY,\n"
       "  tbl TEXT NOT NULL,\n"
       "  id TEXT NOT NULL,\n"
       "  before TEXT,\n"
       "  after TEXT\n"
       ");\n";
  // Snapshots: an insert records the versions an undo needs to find the note's
  // previous state; an update or delete only records that a snapshot was rewritten.
  s += fmt::format(
      "CREATE TEMP TRIGGER IF NOT EXISTS journal_snapshots_insert AFTER INSERT ON main.snapshots\n{}\nBEGIN\n"
      "INSERT INTO journal (tbl, id, before, after) VALUES ('snapshots', NEW.key, NULL, json_object(\n"
      "  'version', NEW.version,\n"
      "  'from', (SELECT MAX(version) FROM snapshots WHERE key = NEW.key AND version < NEW.version),\n"
      "  'head', (SELECT MAX(version + json_array_length(steps)) FROM deltas WHERE key = NEW.key)\n"
      "));\nEND;\n",
      kGuard);
  s += fmt::format(
      "CREATE TEMP TRIGGER IF NOT EXISTS journal_snapshots_update AFTER UPDATE ON main.snapshots\n{}\nBEGIN\n"
      "INSERT INTO journal (tbl, id, before, after) VALUES ('snapshots', NEW.key, "
      "json_object('version', OLD.version), json_object('version', NEW.version));\nEND;\n",
      kGuard);
  s += fmt::format(
      "CREATE TEMP TRIGGER IF NOT EXISTS journal_snapshots_delete AFTER DELETE ON main.snapshots\n{}\nBEGIN\n"
      "INSERT INTO journal (tbl, id, before, after) VALUES ('snapshots', OLD.key, "
      "json_object('version', OLD.version), NULL);\nEND;\n",
      kGuard);
  // The first name goes into trigger names and the tbl column, the second into the ON clause. They
  // differ only for values, an SQL keyword that must be quoted as a table name.
  constexpr std::pair<std::string_view, std::string_view> kDocumentTables[] = {
      {"databases", "databases"}, {"pages", "pages"},       {"charts", "charts"},
      {"attributes", "attributes"}, {"products", "products"}, {"values", "\"values\""}};
  for (const auto& [name, sql] : kDocumentTables) {
    s += fmt::format(
        "CREATE TEMP TRIGGER IF NOT EXISTS journal_{0}_insert AFTER INSERT ON main.{1}\n{2}\n"
        "BEGIN INSERT INTO journal (tbl, id, before, after) VALUES ('{0}', NEW.id, NULL, NEW.doc); END;\n",
        name, sql, kGuard);
    // OF doc limits this to statements that set doc, so setting patentExportDirty on databases,
    // for example, leaves no journal row.
    s += fmt::format(
        "CREATE TEMP TRIGGER IF NOT EXISTS journal_{0}_update AFTER UPDATE OF doc ON main.{1}\n{2}\n"
        "BEGIN INSERT INTO journal (tbl, id, before, after) VALUES ('{0}', NEW.id, OLD.doc, NEW.doc); END;\n",
        name, sql, kGuard);
    s += fmt::format(
        "CREATE TEMP TRIGGER IF NOT EXISTS journal_{0}_delete AFTER DELETE ON main.{1}\n{2}\n"
        "BEGIN INSERT INTO journal (tbl, id, before, after) VALUES ('{0}', OLD.id, OLD.doc, NULL); END;\n",
        name, sql, kGuard);
  }
  // The second item is the id column: patents are keyed by pub, the other two by id.
  constexpr std::pair<std::string_view, std::string_view> kRecordTables[] = {
      {"patents", "pub"}, {"papers", "id"}, {"standards", "id"}};
  for (const auto& [table, key] : kRecordTables) {
    s += fmt::format(
        "CREATE TEMP TRIGGER IF NOT EXISTS journal_{0}_insert AFTER INSERT ON main.{0}\n{1}\n"
        "BEGIN INSERT INTO journal (tbl, id, before, after) VALUES ('{0}', NEW.{2}, NULL, {3}); END;\n",
        table, kGuard, key, record_image("NEW", key));
    // Only statements that set deletedAt are recorded, that is, moves into or out of the trash.
    // The corpus updates of set_patent_corpus_state therefore stay out of the journal.
    s += fmt::format(
        "CREATE TEMP TRIGGER IF NOT EXISTS journal_{0}_update AFTER UPDATE OF deletedAt ON main.{0}\n{1}\n"
        "BEGIN INSERT INTO journal (tbl, id, before, after) VALUES ('{0}', NEW.{2}, {3}, {4}); END;\n",
        table, kGuard, key, record_image("OLD", key), record_image("NEW", key));
    s += fmt::format(
        "CREATE TEMP TRIGGER IF NOT EXISTS journal_{0}_delete AFTER DELETE ON main.{0}\n{1}\n"
        "BEGIN INSERT INTO journal (tbl, id, before, after) VALUES ('{0}', OLD.{2}, {3}, NULL); END;\n",
        table, kGuard, key, record_image("OLD", key));
  }
  return s;
}

}  // namespace

// Built on the first call; C++ makes that initialization thread-safe, and the reference stays
// valid until the program ends.
const std::string& journal_install_script() {
  static const std::string script = build_script();  // immutable once built
  return script;
}

Result<void> install_journal(ResearchDbConnection& db) { return db.execute_batch(journal_install_script()); }

Result<int64_t> query_tracking_enabled(sqlite::Statement& statement) {
  return statement.query_row({}, [](const sqlite::Row& row) { return row.int64(0); });
}

// Needs install_journal to have run on this connection, otherwise the table does not exist and
// preparing the statement fails.
Result<int64_t> tracking_enabled(ResearchDbConnection& db) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare_cached("SELECT enabled FROM tracking"));
  return query_tracking_enabled(statement);
}

Result<void> set_tracking_enabled(ResearchDbConnection& db, int64_t value) {
  TRY_VOID(db.execute_cached("UPDATE tracking SET enabled = ?1", {value}));
  return base::Ok();
}

Result<void> clear_journal(ResearchDbConnection& db) {
  TRY_VOID(db.execute_cached("DELETE FROM journal"));
  return base::Ok();
}

// The old value must be read before the flag is cleared, or resume() would restore 0. Pauses may
// nest: the inner one saves 0 and puts 0 back, and the outer one then restores 1. The object keeps
// a pointer to the connection, which must outlive it.
Result<TrackingPause> TrackingPause::begin(ResearchDbConnection& db) {
  TRY_ASSIGN(int64_t saved, tracking_enabled(db));
  TRY_VOID(db.execute_cached("UPDATE tracking SET enabled = 0"));
  return TrackingPause(db, saved);
}

Result<void> TrackingPause::resume() { return set_tracking_enabled(*db_, saved_); }

}  // namespace store::localdb

// Export and corpus bookkeeping of a research database.
#include "store/localdb/export_bookkeeping.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "store/common/clock.h"
#include "store/localdb/doc_updates.h"
#include "store/localdb/documents.h"

namespace store::localdb {
namespace {

// Runs the body in the caller's transaction when there is one, else in its own, so a
// failure half-way never leaves part of the body's writes behind.
template <typename F>
Result<void> in_one_transaction(ResearchDbConnection& db, F&& body) {
  // A caller that already holds a transaction keeps control of it: the body joins in and nothing
  // is committed here, so on an error the caller has to roll back the whole unit.
  if (db.in_transaction()) return body();
  TRY_ASSIGN(sqlite::Transaction tx, db.transaction());
  TRY_VOID(body());
  return tx.commit();
}

// Call it inside a transaction, as both callers do: it reads the whole document, changes one
// member and writes the whole document back, so a write in between would be lost. When metadata is
// absent or not an object, no version is stored and the version queries go on reading 0.
Result<void> store_export_version(ResearchDbConnection& db, std::string_view database_id, std::string_view kind,
                                  int64_t new_version) {
  TRY_ASSIGN(std::optional<Json> doc, get_doc(db, "databases", database_id));
  if (!doc) return base::Err(StoreError::io(fmt::format("doc not found: databases/{}", database_id)));
  if (doc->is_object()) {
    auto metadata = doc->find("metadata");
    if (metadata != doc->end() && metadata->is_object()) {
      // Created on first use; the versions of other kinds already stored there are kept.
      if (!metadata->contains("export_versions")) (*metadata)["export_versions"] = Json::object();
      Json& versions = (*metadata)["export_versions"];
      if (versions.is_object()) versions[std::string(kind)] = new_version;
    }
    (*doc)["updated_at"] = now_unix_ms();
  }
  return put_doc(db, "databases", database_id, *doc);
}

// Runs one UPDATE per publication number through the cached statement. A number without a patents
// row changes nothing and is not an error; the first failing update ends the loop.
Result<void> set_corpus(ResearchDbConnection& db, std::string_view sql, const std::vector<std::string>& pubs) {
  for (const auto& pub : pubs) TRY_VOID(db.execute_cached(sql, {pub}));
  return base::Ok();
}

}  // namespace

// Also the gate for SQL text: callers format the returned word into table and column names, which
// cannot be bound as parameters. "paper" becomes table papers in load_records_for_rebuild and
// column paperExportDirty in query_export_versions, so a newly accepted kind needs both to exist.
Result<std::string> record_table_for_kind(const std::optional<std::string>& kind) {
  if (kind && (*kind == "paper" || *kind == "standard")) return *kind;
  return base::Err(StoreError::io(fmt::format("unknown record kind: {}", kind ? *kind : std::string("none"))));
}

Result<std::string> record_table_for_any_kind(const std::optional<std::string>& kind) {
  if (kind && *kind == "patent") return *kind;
  return record_table_for_kind(kind);
}

Result<std::vector<std::pair<std::string, Json>>> load_records_for_rebuild(ResearchDbConnection& db,
                                                                            const std::optional<std::string>& kind) {
  TRY_ASSIGN(std::string k, record_table_for_kind(kind));
  TRY_ASSIGN(sqlite::Statement statement, db.prepare(fmt::format("SELECT id, doc FROM {}s ORDER BY seq", k)));
  using Record = std::pair<std::string, Json>;
  return statement.query_all({}, [](const sqlite::Row& row) -> store::Result<Record> {
    TRY_ASSIGN(std::string id, row.text(0));
    TRY_ASSIGN(std::optional<std::string> text, row.optional_text(1));
    Json doc;
    if (text) {
      // A parse error is not passed on: the record keeps its place with a null document, so one
      // damaged row does not stop the others from being read.
      auto parsed = parse_doc(*text);
      if (parsed) doc = std::move(parsed).value();
    }
    return Record(std::move(id), std::move(doc));
  });
}

Result<ExportVersions> query_export_versions(ResearchDbConnection& db, const std::optional<std::string>& kind) {
  TRY_ASSIGN(std::string k, record_table_for_kind(kind));
  // The kind fills both the column name and the JSON key. A member missing at any level makes the
  // JSON operators yield NULL, which COALESCE turns into version 0. There is no WHERE, so the
  // result is the first row of databases.
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare(fmt::format(
                 "SELECT {0}ExportDirty, COALESCE(doc -> 'metadata' -> 'export_versions' ->> '{0}', 0) FROM databases",
                 k)));
  return statement.query_row({}, [](const sqlite::Row& row) -> store::Result<ExportVersions> {
    TRY_ASSIGN(int64_t dirty, row.int64(0));
    TRY_ASSIGN(int64_t version, row.int64(1));
    // The raw counter travels along with the flag because clear_export_dirty_and_purge needs the
    // exact value seen before the rebuild.
    return ExportVersions{dirty != 0, version, dirty};
  });
}

Result<void> clear_export_dirty_and_purge(ResearchDbConnection& db, std::string_view database_id,
                                          const std::optional<std::string>& kind, int64_t new_version,
                                          int64_t dirty_value, int64_t cut_off) {
  TRY_ASSIGN(std::string k, record_table_for_kind(kind));
  return in_one_transaction(db, [&]() -> Result<void> {
    // Compare and clear: if the counter was 3 when the rebuild began and is 4 now, no row matches,
    // it stays 4 and the export still reads as dirty. The purge and the new version below are
    // written in either case.
    TRY_VOID(db.execute(fmt::format("UPDATE databases SET {0}ExportDirty = 0 WHERE {0}ExportDirty = ?1", k),
                        {dirty_value}));
    // An operation without finalizingAt compares as NULL, which is not true, so it is kept.
    TRY_VOID(db.execute("DELETE FROM operations WHERE doc ->> '$.trash.kind' = ?1 AND doc ->> '$.finalizingAt' < ?2",
                        {k, cut_off}));
    return store_export_version(db, database_id, k, new_version);
  });
}

Result<bool> query_patent_export_dirty(ResearchDbConnection& db) {
  // count_rows serves here as a plain reader of one integer; nothing is counted.
  TRY_ASSIGN(int64_t dirty, count_rows(db, "SELECT patentExportDirty FROM databases"));
  return dirty != 0;
}

Result<int64_t> query_patent_export_version(ResearchDbConnection& db) {
  return count_rows(db, "SELECT COALESCE(doc -> 'metadata' -> 'export_versions' ->> 'patent', 0) FROM databases");
}

Result<void> reset_patent_export_dirty(ResearchDbConnection& db, std::string_view database_id, int64_t new_version,
                                       int64_t cut_off) {
  return in_one_transaction(db, [&]() -> Result<void> {
    // mark_patent_export_dirty sets 1 instead of counting up, so comparing values could not reveal
    // a later change; recent trash operations decide instead. With cut_off 1000, an operation
    // finalized at 1000 keeps the marker and survives the delete below, while one finalized at 999
    // does not hold the marker and is deleted.
    TRY_VOID(db.execute("UPDATE databases SET patentExportDirty = 0 WHERE NOT EXISTS (\n"
                        "SELECT 1 FROM operations\n"
                        "WHERE doc ->> '$.trash.kind' = 'patent' AND doc ->> '$.finalizingAt' >= ?1\n"
                        ")",
                        {cut_off}));
    TRY_VOID(db.execute(
        "DELETE FROM operations WHERE doc ->> '$.trash.kind' = 'patent' AND doc ->> '$.finalizingAt' < ?1", {cut_off}));
    return store_export_version(db, database_id, "patent", new_version);
  });
}

Result<void> mark_patent_export_dirty(ResearchDbConnection& db) {
  TRY_VOID(db.execute_cached("UPDATE databases SET patentExportDirty = 1"));
  return base::Ok();
}

Result<std::vector<std::string>> query_pending_patents(ResearchDbConnection& db) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare_cached("SELECT pub FROM patents WHERE corpus = 'pending'"));
  return statement.query_all({}, [](const sqlite::Row& row) { return row.text(0); });
}

Result<void> set_patent_corpus_state(ResearchDbConnection& db, const std::vector<std::string>& cached,
                                     const std::vector<std::string>& missing,
                                     const std::vector<std::string>& unreadable) {
  return in_one_transaction(db, [&]() -> Result<void> {
    // The lists are applied in this order, so a number found in several ends with the last one:
    // unreadable wins over missing, and missing over cached.
    TRY_VOID(set_corpus(db, "UPDATE patents SET corpus = 'cached' WHERE pub = ?1", cached));
    TRY_VOID(set_corpus(db, "UPDATE patents SET corpus = 'missing' WHERE pub = ?1", missing));
    return set_corpus(db, "UPDATE patents SET corpus = 'unreadable' WHERE pub = ?1", unreadable);
  });
}

Result<int64_t> count_rows(ResearchDbConnection& db, std::string_view sql) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare(sql));
  return statement.query_row({}, [](const sqlite::Row& row) { return row.int64(0); });
}

Result<void> refresh_database_counts(ResearchDbConnection& db, sqlite::Connection& registry,
                                     std::string_view database_id) {
  DatabaseCounts counts;
  // All four counts are read before either copy is written, so a failed count leaves both copies
  // as they were.
  TRY_ASSIGN(counts.patent, count_rows(db, "SELECT COUNT(*) FROM patents WHERE deletedAt IS NULL"));
  // Products carry deletedAt inside the document, not in a column. The ->> operator gives SQL NULL
  // for an absent member and for a JSON null, so both count as live.
  TRY_ASSIGN(counts.product, count_rows(db, "SELECT COUNT(*) FROM products WHERE doc ->> '$.deletedAt' IS NULL"));
  TRY_ASSIGN(counts.paper, count_rows(db, "SELECT COUNT(*) FROM papers WHERE deletedAt IS NULL"));
  TRY_ASSIGN(counts.standard, count_rows(db, "SELECT COUNT(*) FROM standards WHERE deletedAt IS NULL"));
  // Both copies are tried whatever the other does: the listing must not keep stale
  // counts because the database's own copy could not be written (a full disk).
  auto own_copy = set_database_counts(db, database_id, counts);
  // The parameters are bound by number: the id comes first in the list as ?1 although it stands
  // last in the statement.
  auto listed = registry.execute_cached(
      "UPDATE databases SET numPatents = ?2, numProducts = ?3, numPapers = ?4, numStandards = ?5, updated_at = ?6 "
      "WHERE id = ?1",
      {database_id, counts.patent, counts.product, counts.paper, counts.standard, now_unix_ms()});
  // When both writes fail, the error of the database's own copy is the one returned.
  if (!own_copy.ok()) return own_copy;
  if (!listed.ok()) return base::Err(std::move(listed).error());
  return base::Ok();
}

}  // namespace store::localdb

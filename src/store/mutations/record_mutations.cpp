// The records family: patents, papers and standards by key. insert (re-added keys
// leave the trash), removeMany (to the trash with their record pages and, for
// patents, the view entries naming them) and cache (the kept copy of a paper's or
// standard's corpus document).
#include <fmt/format.h>

#include <string_view>

#include "patent-document-model/kinds/document_kind.h"
#include "store/localdb/documents.h"
#include "store/localdb/trash.h"
#include "store/localdb/trash_reads.h"
#include "store/localdb/trash_withdraw.h"
#include "store/localdb/view_settings.h"
#include "store/mutations/mutation_args.h"
#include "store/mutations/mutation_families.h"
#include "store/localdb/export_bookkeeping.h"

namespace store::localdb {
namespace {

// Adds, trashes and caches rows in the three record tables, whose names and key columns are worked
// out from the kind. Insertion and removal both read deletedAt to tell unknown, live and trashed
// rows apart. Insertion clears the stamp and withdraws the keys from trash operations, while
// removal sets it and records a new operation with the record pages. Insertion and caching also
// raise the export counters when their conditions are met.
constexpr std::size_t kRecordLabels = 5;

// The record table of a checked kind ("patent", "paper", "standard") and its key.
struct RecordTable {
  std::string kind;
  std::string table;
  std::string key;
};

// Patents are keyed by pub, the others by id: paper gives the table papers with the key id. The
// names are formatted into SQL by the callers, so the kind must first have passed one of the
// record_table_for checks.
RecordTable table_of(std::string kind) {
  std::string key = kind == "patent" ? "pub" : "id";
  return RecordTable{kind, kind + "s", key};
}

// The two levels of optional tell three states apart. An empty outer value means no row, an empty
// inner value means a live row with NULL in deletedAt, and a number is the stamp of a trashed row.
Result<std::optional<std::optional<int64_t>>> read_deleted_at(ResearchDbConnection& db, const RecordTable& table,
                                                             const std::string& key) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached(fmt::format("SELECT deletedAt FROM {} WHERE {} = ?1", table.table, table.key)));
  return statement.query_optional({key}, [](const sqlite::Row& row) { return row.optional_int64(0); });
}

// The supplied document's members that the cache keeps: the kind's key field, then
// its columns, in that order.
Json cached_members(std::string_view kind, const Json& doc) {
  Json out = Json::object();
  // A field that the supplied document lacks is left out rather than written as null.
  auto keep = [&](std::string_view field) {
    auto it = doc.find(field);
    if (it != doc.end()) out[std::string(field)] = *it;
  };
  // In the supplied document a standard is identified by standard_id, although its table is keyed
  // by id.
  keep(kind == "paper" ? "id" : "standard_id");
  if (auto document_kind = patent_document_model::document_kind_from_name(kind)) {
    for (auto field : patent_document_model::kind_column_list(patent_document_model::kind_columns(*document_kind))) keep(field);
  }
  return out;
}

}  // namespace

Result<void> records_insert(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string kind, record_table_for_any_kind(opt_string_arg(args, "object")));
  RecordTable table = table_of(kind);
  Json inserted = Json::array();
  Json duplicates = Json::array();
  std::vector<std::string> taken_back;
  bool new_rows = false;
  for (const auto& element : array_arg(args, "records")) {
    if (!element.is_string()) continue;
    std::string key = element.get<std::string>();
    // Read again for each key, so a repeat within one call is noticed: a new key listed twice is
    // first inserted and then reported as a duplicate.
    TRY_ASSIGN(auto row, read_deleted_at(ctx.db, table, key));
    if (row && !*row) {
      duplicates.push_back(key);
      continue;
    }
    // A trashed row is revived by clearing its stamp, so its other columns, such as added_at, keep
    // their values.
    if (row) {
      TRY_VOID(ctx.db.execute_cached(fmt::format("UPDATE {} SET deletedAt = NULL WHERE {} = ?1", table.table, table.key),
                                     {key}));
    } else {
      TRY_VOID(ctx.db.execute_cached(
          fmt::format("INSERT OR IGNORE INTO {} ({}, added_at) VALUES (?1, ?2)", table.table, table.key),
          {key, ctx.now}));
      new_rows = true;
    }
    inserted.push_back(key);
    // Holds both revived and new keys, and all of them are withdrawn from the trash operations
    // below. The key is moved here, so it must already be in the inserted list.
    taken_back.push_back(std::move(key));
  }
  if (!taken_back.empty()) TRY_VOID(withdraw_records_from_trash(ctx.db, kind, taken_back, &ctx.trash_rewrites));
  // A patent call marks the export each time, even if every key was a duplicate. For papers and
  // standards only a new row counts, so reviving alone doesn't raise the counter.
  if (kind == "patent") {
    TRY_VOID(mark_patent_export_dirty(ctx.db));
  } else if (new_rows) {
    TRY_VOID(ctx.db.execute_cached(fmt::format("UPDATE databases SET {0}ExportDirty = {0}ExportDirty + 1", kind)));
  }
  ctx.result = Json::object();
  ctx.result["inserted"] = std::move(inserted);
  ctx.result["duplicates"] = std::move(duplicates);
  ctx.describe = true;
  return base::Ok();
}

Result<void> records_remove_many(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string kind, record_table_for_any_kind(opt_string_arg(args, "object")));
  RecordTable table = table_of(kind);
  TRY_ASSIGN(int64_t stamp, trash_deleted_at_for_step(ctx.db, kind, std::nullopt, ctx.step, ctx.now));
  // Two lists are kept: with A live, B already trashed and C unknown, removed holds A while
  // present holds A and B. The event and the operation use the first, and the caller's result uses
  // the second.
  std::vector<std::string> present;
  std::vector<std::string> removed;
  for (const auto& key : string_list_arg(args, "records")) {
    TRY_ASSIGN(auto row, read_deleted_at(ctx.db, table, key));
    if (!row) continue;
    if (!*row) {
      TRY_VOID(ctx.db.execute_cached(
          fmt::format("UPDATE {} SET deletedAt = ?2 WHERE {} = ?1", table.table, table.key), {key, stamp}));
      removed.push_back(key);
    }
    present.push_back(key);
  }
  // When nothing was newly trashed, the event and the operation are skipped, but the result below
  // is still set.
  if (!removed.empty()) {
    auto count = static_cast<int64_t>(removed.size());
    push_event_draft(ctx.pending_events,
                     new_event_draft(fmt::format("delete_{}s", kind), "data",
                                     fmt::format("{} {}(s) removed from database", count, kind), "database", "",
                                     Json{{"count", count}}));
    TRY_ASSIGN(std::vector<std::string> pages, remove_record_pages(ctx.db, removed, stamp));
    std::vector<ViewFragment> fragments;
    // View entries are pruned only for patents. Papers and standards record an empty fragment
    // list.
    if (kind == "patent") {
      TRY_ASSIGN(fragments, prune_view_settings(ctx.db, IdSet(removed.begin(), removed.end()), true));
    }
    // Only the labels are cut short: eight removed keys give five labels, while the records list
    // keeps all eight for the purge.
    std::vector<std::string> labels(removed.begin(),
                                    removed.begin() + static_cast<std::ptrdiff_t>(std::min(removed.size(), kRecordLabels)));
    Json trash = Json::object();
    trash["kind"] = kind;
    trash["records"] = removed;
    trash["pages"] = pages;
    trash["fragments"] = Json(fragments);
    TRY_VOID(record_trash_operation(ctx.db, trash, labels, stamp, ctx.step, ctx.agent));
  }
  ctx.result = Json{{"removed", present}};
  return base::Ok();
}

// Updates the stored copy for rows that already exist, and an id without a row is ignored. The
// statements match on id, so they fit papers and standards but not patents, which are keyed by
// pub.
Result<void> records_cache(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string kind, record_table_for_kind(opt_string_arg(args, "object")));
  RecordTable table = table_of(kind);
  bool changed = false;
  for (const auto& row : array_arg(args, "rows")) {
    std::optional<std::string> id = opt_string_arg(row, "id");
    if (!id) continue;
    const Json* doc = arg_member(row, "doc");
    int64_t count = 0;
    // An object is stored as the cached copy. Anything else, including a missing doc, marks the
    // row as missing and clears an older copy.
    if (doc && doc->is_object()) {
      TRY_ASSIGN(std::string text, doc_text(cached_members(kind, *doc)));
      TRY_ASSIGN(count, ctx.db.execute_cached(
                            fmt::format("UPDATE {} SET corpus = 'cached', doc = ?2 WHERE id = ?1", table.table),
                            {*id, text}));
    } else {
      TRY_ASSIGN(count, ctx.db.execute_cached(
                            fmt::format("UPDATE {} SET corpus = 'missing', doc = NULL WHERE id = ?1", table.table),
                            {*id}));
    }
    changed = changed || count > 0;
  }
  // Raised once per call, not per row, and only if some update matched a row: caching 40 papers
  // adds 1 to the counter.
  if (changed)
    TRY_VOID(ctx.db.execute_cached(fmt::format("UPDATE databases SET {0}ExportDirty = {0}ExportDirty + 1", kind)));
  ctx.describe = true;
  return base::Ok();
}

}  // namespace store::localdb

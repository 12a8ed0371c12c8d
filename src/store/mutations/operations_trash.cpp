// operations:retire and operations:finalize (the trash purge), the note trash
// operation the dispatcher writes for dropped note cells, and the id of the trash
// operation a removal wrote.
#include <fmt/format.h>

#include <set>
#include <string>
#include <vector>

#include "store/localdb/documents.h"
#include "store/localdb/json/members.h"
#include "store/localdb/notes.h"
#include "store/localdb/operation_capture.h"
#include "store/localdb/shared_ops.h"
#include "store/localdb/trash.h"
#include "store/localdb/trash_reads.h"
#include "store/mutations/mutation_args.h"
#include "store/mutations/mutation_families.h"
#include "store/localdb/export_bookkeeping.h"

namespace store::localdb {
namespace {

// Most dropped notes whose labels name the note trash entry.
constexpr std::size_t kNoteLabels = 5;

// Stores the text that finalize_operation_text makes of the document, replacing the whole doc
// column. It is an UPDATE, so an id whose row is gone writes nothing and still returns Ok. The
// document is passed as a mutable reference, so don't count on it being unchanged afterwards.
Result<void> write_operation(ResearchDbConnection& db, std::string_view id, Json& doc) {
  TRY_ASSIGN(std::string text, finalize_operation_text(doc));
  TRY_VOID(db.execute_cached("UPDATE operations SET doc = ?2 WHERE id = ?1", {id, text}));
  return base::Ok();
}

// Runs the statements in list order with the same id bound as ?1, and returns at the first one
// that fails. The order matters to callers whose later statements delete rows that the earlier
// ones look up.
Result<void> run_each(ResearchDbConnection& db, std::initializer_list<std::string_view> statements, std::string_view id) {
  for (auto sql : statements) TRY_VOID(db.execute_cached(sql, {id}));
  return base::Ok();
}

// The page list is read in full before the first cascade, so the deletions don't disturb a query
// that is still running.
Result<void> delete_record_pages(ResearchDbConnection& db, std::string_view record) {
  TRY_ASSIGN(std::vector<std::string> pages, record_pages(db, record));
  for (const auto& page : pages) TRY_VOID(delete_page_cascade(db, page));
  return base::Ok();
}

// Removes one value row by id. Its snapshots and deltas are keyed by the value's own id, so no
// subquery is needed here. The table name is quoted because VALUES is an SQL keyword.
Result<void> purge_values(ResearchDbConnection& db, std::string_view id) {
  return run_each(db,
                  {"DELETE FROM snapshots WHERE key = ?1", "DELETE FROM deltas WHERE key = ?1",
                   "DELETE FROM \"values\" WHERE id = ?1"},
                  id);
}

// Snapshots and deltas don't carry the attribute, so they are found through the value rows. Those
// rows must therefore go after them: with the value rows deleted first, the subqueries would find
// no ids and the content would stay behind.
Result<void> purge_attribute(ResearchDbConnection& db, std::string_view id) {
  return run_each(db,
                  {"DELETE FROM snapshots WHERE key IN (SELECT id FROM \"values\" WHERE attribute = ?1)",
                   "DELETE FROM deltas WHERE key IN (SELECT id FROM \"values\" WHERE attribute = ?1)",
                   "DELETE FROM \"values\" WHERE attribute = ?1", "DELETE FROM attributes WHERE id = ?1"},
                  id);
}

// A product id can stand in a value row as the record or as the attribute, so both columns are
// matched. Content keyed by the product id itself is deleted separately, since the subqueries only
// yield value ids.
Result<void> purge_product(ResearchDbConnection& db, std::string_view id) {
  TRY_VOID(run_each(db,
                    {"DELETE FROM snapshots WHERE key IN (SELECT id FROM \"values\" WHERE record = ?1 OR attribute = ?1)",
                     "DELETE FROM deltas WHERE key IN (SELECT id FROM \"values\" WHERE record = ?1 OR attribute = ?1)",
                     "DELETE FROM \"values\" WHERE record = ?1 OR attribute = ?1", "DELETE FROM snapshots WHERE key = ?1",
                     "DELETE FROM deltas WHERE key = ?1", "DELETE FROM products WHERE id = ?1"},
                    id));
  return delete_record_pages(db, id);
}

// A value row counts as the patent's own when the patent is its record. When the patent is its
// attribute, the row must also have the value kind patent, so another kind of value with the same
// attribute text stays.
Result<void> purge_patent(ResearchDbConnection& db, std::string_view pub) {
  TRY_VOID(run_each(
      db,
      {"DELETE FROM patents WHERE pub = ?1",
       "DELETE FROM snapshots WHERE key IN (SELECT id FROM \"values\" WHERE record = ?1 OR (attribute = ?1 AND doc ->> "
       "'$.value.kind' = 'patent'))",
       "DELETE FROM deltas WHERE key IN (SELECT id FROM \"values\" WHERE record = ?1 OR (attribute = ?1 AND doc ->> "
       "'$.value.kind' = 'patent'))",
       "DELETE FROM \"values\" WHERE record = ?1 OR (attribute = ?1 AND doc ->> '$.value.kind' = 'patent')"},
      pub));
  return delete_record_pages(db, pub);
}

// The table name is formatted into the SQL because a table name can't be a bound parameter, so
// callers must pass a fixed name such as papers or standards, not input text.
Result<void> purge_paper_or_standard(ResearchDbConnection& db, std::string_view table, std::string_view id) {
  TRY_VOID(db.execute_cached(fmt::format("DELETE FROM {} WHERE id = ?1", table), {id}));
  // Only values without a claim are deleted. The ->> operator gives SQL NULL both for a missing
  // claim and for a JSON null, so either form matches, while a row with a claim outlives the paper
  // or standard.
  TRY_VOID(run_each(db,
                    {"DELETE FROM snapshots WHERE key IN (SELECT id FROM \"values\" WHERE record = ?1 AND doc ->> "
                     "'$.value.claim' IS NULL)",
                     "DELETE FROM deltas WHERE key IN (SELECT id FROM \"values\" WHERE record = ?1 AND doc ->> "
                     "'$.value.claim' IS NULL)",
                     "DELETE FROM \"values\" WHERE record = ?1 AND doc ->> '$.value.claim' IS NULL"},
                    id));
  return delete_record_pages(db, id);
}

// Mapping rows whose joined target list names a purged patent.
Result<void> purge_composite_mappings(ResearchDbConnection& db, const std::set<std::string, std::less<>>& pubs) {
  // With no purged patent nothing could match, so the scan over the value rows is skipped.
  if (pubs.empty()) return base::Ok();
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare("SELECT id, attribute FROM \"values\"\n"
                        "WHERE instr(attribute, '+') > 0 AND doc ->> '$.value.kind' = 'patent'"));
  // Matching ids are collected first and deleted after the scan, so the table isn't changed under
  // the statement that is reading it.
  std::vector<std::string> doomed;
  TRY_VOID(statement.for_each({}, [&](const sqlite::Row& row) -> Result<void> {
    TRY_ASSIGN(std::string id, row.text(0));
    TRY_ASSIGN(std::string attribute, row.text(1));
    // Walks the list one target at a time. For "A+B" with B purged, the first pass tests "A",
    // drops two characters and leaves "B". The second pass finds no plus, so substr takes the
    // whole rest and matches. Comparing whole parts keeps "AB" from matching a purged "B".
    std::string_view rest = attribute;
    while (true) {
      auto plus = rest.find('+');
      if (pubs.count(rest.substr(0, plus))) {
        doomed.push_back(std::move(id));
        // One purged target dooms the whole row, even if its other targets still exist. The loop
        // must stop here, because id has been moved from.
        break;
      }
      if (plus == std::string_view::npos) break;
      rest.remove_prefix(plus + 1);
    }
    return base::Ok();
  }));
  for (const auto& id : doomed) TRY_VOID(purge_values(db, id));
  return base::Ok();
}

}  // namespace

// Takes operations off the step history. One that still describes trashed items keeps its row,
// since operations_finalize needs its item lists later, and loses only the step, state and
// stackedAt members. The others are deleted, and unknown ids are skipped.
Result<void> operations_retire(MutationContext& ctx, const Json& args) {
  for (const auto& id : string_list_arg(args, "operations")) {
    TRY_ASSIGN(std::optional<Json> doc, read_operation_doc(ctx.db, id));
    if (!doc) continue;
    const Json* trash = arg_member(*doc, "trash");
    const Json* deleted_at = arg_member(*doc, "deletedAt");
    // Both members must be present and not null. An operation with item lists but no deletedAt is
    // deleted like one without any trash.
    if (trash && !trash->is_null() && deleted_at && !deleted_at->is_null()) {
      doc->erase("step");
      doc->erase("state");
      doc->erase("stackedAt");
      TRY_VOID(write_operation(ctx.db, id, *doc));
    } else {
      TRY_VOID(ctx.db.execute_cached("DELETE FROM operations WHERE id = ?1", {id}));
    }
  }
  return base::Ok();
}

// Purges the items that one trash operation lists, then the operation itself or its step data. The
// fence is the deletedAt the caller expects to find, and it is used twice: against the operation
// here and against each item below.
Result<void> operations_finalize(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string id, str_arg(args, "operation"));
  TRY_ASSIGN(int64_t fence, required_i64_arg(args, "fence"));
  TRY_ASSIGN(std::optional<Json> doc, read_operation_doc(ctx.db, id));
  if (!doc || !doc->is_object()) return base::Ok();
  const Json* deleted_at = arg_member(*doc, "deletedAt");
  // A mismatch ends the call with Ok and no change: with fence 900 and deletedAt 1000, nothing is
  // purged. The finalizingAt test makes a repeated call on a kept row do nothing.
  if (!deleted_at || json_i64(*deleted_at) != fence || doc->contains("finalizingAt")) return base::Ok();

  const Json* trash = arg_member(*doc, "trash");
  std::string kind = trash ? json::string_member_or(*trash, "kind", "") : std::string();
  // Being listed isn't enough for an item to be deleted. Each one is looked up with the fence
  // right before its purge, and is left alone when that check gives false.
  auto stamped = [&](std::string_view table, const std::string& item) {
    return count_stamped_record(ctx.db, fence, table, item);
  };
  std::set<std::string, std::less<>> purged_patents;
  // Notes and mappings are both stored as value rows and listed under values, so they share one
  // path.
  if (kind == "note" || kind == "mapping") {
    for (const auto& item : trash_list(*doc, "values")) {
      TRY_ASSIGN(bool still, stamped("values", item));
      if (still) TRY_VOID(purge_values(ctx.db, item));
    }
  } else if (kind == "chart") {
    for (const auto& item : trash_list(*doc, "charts")) {
      TRY_ASSIGN(bool still, stamped("charts", item));
      if (still) TRY_VOID(ctx.db.execute_cached("DELETE FROM charts WHERE id = ?1", {item}));
    }
  } else if (kind == "attribute") {
    for (const auto& item : trash_list(*doc, "attributes")) {
      TRY_ASSIGN(bool still, stamped("attributes", item));
      if (still) TRY_VOID(purge_attribute(ctx.db, item));
    }
  } else if (kind == "product") {
    for (const auto& item : trash_list(*doc, "products")) {
      TRY_ASSIGN(bool still, stamped("products", item));
      if (still) TRY_VOID(purge_product(ctx.db, item));
    }
  } else if (kind == "patent") {
    for (const auto& item : trash_list(*doc, "records")) {
      TRY_ASSIGN(bool still, stamped("patents", item));
      if (!still) continue;
      TRY_VOID(purge_patent(ctx.db, item));
      // Only patents that were really purged are collected, so a mapping isn't deleted because of
      // a listed patent that failed the fence check.
      purged_patents.insert(item);
    }
    // Runs once after the loop, so a single scan of the joined mappings covers the whole batch.
    TRY_VOID(purge_composite_mappings(ctx.db, purged_patents));
    TRY_VOID(mark_patent_export_dirty(ctx.db));
  } else if (kind == "paper" || kind == "standard") {
    // Gives papers or standards. The surrounding condition limits kind to two literals, which is
    // what allows it to be formatted into SQL here and in the counter column names below.
    std::string table = kind + "s";
    for (const auto& item : trash_list(*doc, "records")) {
      TRY_ASSIGN(bool still, stamped(table, item));
      if (still) TRY_VOID(purge_paper_or_standard(ctx.db, table, item));
    }
    // The counter goes up by one for the call, however many items were purged, and without a WHERE
    // clause it applies to each row of databases.
    TRY_VOID(ctx.db.execute_cached(fmt::format("UPDATE databases SET {0}ExportDirty = {0}ExportDirty + 1", kind)));
  }
  // Runs for every kind. It is the whole purge for the kind page, which has no branch above, and
  // it also covers the record pages trashed along with products and records.
  for (const auto& page : trash_list(*doc, "pages")) {
    TRY_ASSIGN(bool still, stamped("pages", page));
    if (still) TRY_VOID(delete_page_cascade(ctx.db, page));
  }

  std::string label = json::string_member_or(*doc, "label", "");
  // The three record kinds, the same ones that mark an export dirty above, keep their operation
  // row, now stamped with finalizingAt. Other operations have nothing left to describe and are
  // deleted.
  if (kind == "paper" || kind == "standard" || kind == "patent") {
    doc->erase("step");
    doc->erase("state");
    doc->erase("stackedAt");
    (*doc)["finalizingAt"] = ctx.now;
    TRY_VOID(write_operation(ctx.db, id, *doc));
  } else {
    TRY_VOID(ctx.db.execute_cached("DELETE FROM operations WHERE id = ?1", {id}));
  }
  push_event_draft(ctx.pending_events,
                   new_event_draft("purge_trash", "database", fmt::format("Deleted {} permanently from the trash", label),
                                   "operation", id, Json::object()));
  return base::Ok();
}

// Turns the note ids gathered in ctx.dropped_notes into one trash operation and one event. At
// least one id must have been gathered, because ids.front() is read for the event.
Result<void> record_dropped_notes(MutationContext& ctx) {
  const auto& ids = ctx.dropped_notes.ids;
  std::vector<std::string> labels;
  // The limit counts ids, not labels found: with eight ids and one of the first five missing, four
  // labels are recorded.
  for (std::size_t i = 0; i < ids.size() && i < kNoteLabels; ++i) {
    TRY_ASSIGN(std::optional<Json> value, get_doc(ctx.db, "values", ids[i]));
    if (!value) continue;
    TRY_ASSIGN(std::string label, note_value_label(ctx.db, *value));
    labels.push_back(std::move(label));
  }
  // The total comes from the ids, not the labels, so eight dropped notes read as "8 notes deleted"
  // although at most five were looked up.
  std::string description = ids.size() == 1 && !labels.empty() ? fmt::format("Note {} deleted", labels[0])
                                                                : fmt::format("{} notes deleted", ids.size());
  Json trash = Json::object();
  trash["kind"] = "note";
  trash["values"] = ids;
  // Uses the stamp kept with the dropped ids rather than the current time, so the operation
  // carries the same number as that batch and the later fence check has one value to compare.
  TRY_VOID(record_trash_operation(ctx.db, trash, labels, ctx.dropped_notes.stamp, ctx.step, ctx.agent));
  push_event_draft(ctx.pending_events,
                   new_event_draft("delete_note", "data", description, "note", ids.front(), Json::object()));
  return base::Ok();
}

}  // namespace store::localdb

// operations:apply: the interface's undo, redo and restore writes. Every guard is
// checked before anything is written; the first failing guard answers a conflict and
// nothing is applied.
#include <fmt/format.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "store/localdb/attribute_validation.h"
#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/localdb/json/equality.h"
#include "store/localdb/json/members.h"
#include "store/localdb/notes.h"
#include "store/localdb/operation_capture.h"
#include "store/localdb/shared_ops.h"
#include "store/localdb/trash_reads.h"
#include "store/localdb/values.h"
#include "store/mutations/mutation_args.h"
#include "store/mutations/mutation_families.h"
#include "store/mutations/mutations_log.h"

namespace store::localdb {
namespace {


// Applies a batch of writes in two passes over the same list. operations_apply turns each JSON
// write into an ApplyWrite with read_write and hands it to guard, which compares the stored state
// with what the write expects; once every guard has passed, a second loop calls apply. Guards
// therefore see the database as it was before the batch, so one write cannot satisfy the guard of
// the next. The passes share the contents map, where doc_guard leaves the note text that apply_doc
// later stores. The kind selects the guard, the default conflict reason and the writer.
enum class WriteKind { Doc, Cell, Stamp, Unstamp, Fields, Operation };

// One parsed write. Only the members named for its kind are filled; the rest of the payload
// (expect, row, set, unset, doc, deletedAt) is looked up through source when a guard or writer
// needs it.
struct ApplyWrite {
  WriteKind kind = WriteKind::Doc;
  // Borrowed from the sources vector in operations_apply, which must neither grow nor go away
  // while the parsed writes are in use.
  const Json* source = nullptr;
  std::string table;   // stamp, unstamp, fields
  std::string id;      // fields, operation
  std::string key;     // doc
  std::string record;  // cell
  std::string attribute;
  std::vector<std::string> ids;  // stamp, unstamp
};

bool in_list(std::string_view value, std::initializer_list<std::string_view> list) {
  for (auto item : list)
    if (item == value) return true;
  return false;
}

// These tables keep deletedAt in a column of their own, while the tables apply_stamp handles
// otherwise keep it inside the JSON document.
bool is_record_table(std::string_view table) { return in_list(table, {"patents", "papers", "standards"}); }

// Checks the shape of a write and copies out its addressing members. An unknown kind or fields
// table is an error that fails the mutation, unlike a failed guard, which is an ordinary conflict
// answer.
Result<ApplyWrite> read_write(const Json& write) {
  std::string kind = json::string_member_or(write, "kind", "");
  ApplyWrite out;
  out.source = &write;
  if (!write.is_object() || !write.contains("kind") || !write["kind"].is_string())
    return base::Err(StoreError::io(fmt::format("unknown apply write: {}", kind)));
  if (kind == "doc") {
    out.kind = WriteKind::Doc;
    TRY_ASSIGN(out.key, str_arg(write, "key"));
  } else if (kind == "cell") {
    out.kind = WriteKind::Cell;
    TRY_ASSIGN(out.record, str_arg(write, "record"));
    TRY_ASSIGN(out.attribute, str_arg(write, "attribute"));
  } else if (kind == "stamp" || kind == "unstamp") {
    out.kind = kind == "stamp" ? WriteKind::Stamp : WriteKind::Unstamp;
    TRY_ASSIGN(out.table, str_arg(write, "table"));
    // A missing or non-array ids gives an empty list, which passes stamp_guard and updates no row.
    // Repeated ids are dropped here, and restored_values_fit relies on that so that an id cannot
    // collide with itself.
    out.ids = string_list_arg(write, "ids");
  } else if (kind == "fields") {
    out.kind = WriteKind::Fields;
    TRY_ASSIGN(out.table, str_arg(write, "table"));
    TRY_ASSIGN(out.id, str_arg(write, "id"));
    // The table is checked while parsing, so fields_guard and apply_fields see only these six
    // names.
    if (!in_list(out.table, {"pages", "charts", "values", "products", "databases", "attributes"}))
      return base::Err(StoreError::io(fmt::format("unknown fields table: {}", out.table)));
  } else if (kind == "operation") {
    out.kind = WriteKind::Operation;
    TRY_ASSIGN(out.id, str_arg(write, "id"));
  } else {
    return base::Err(StoreError::io(fmt::format("unknown apply write: {}", kind)));
  }
  return out;
}

// The fallback reason of a conflict, used when the write brings no "reason" of its own; a fields
// write on pages with id p1 gives "pages p1 changed".
std::string label_of(const ApplyWrite& write) {
  switch (write.kind) {
    case WriteKind::Doc: return fmt::format("{} changed", write.key);
    case WriteKind::Cell: return "This cell has changed since then.";
    case WriteKind::Fields: return fmt::format("{} {} changed", write.table, write.id);
    case WriteKind::Stamp: return "stamp changed";
    case WriteKind::Unstamp: return "unstamp changed";
    case WriteKind::Operation: return "operation changed";
  }
  return {};
}

const Json* expect_of(const ApplyWrite& write) { return arg_member(*write.source, "expect"); }

// A missing or non-integer version becomes -1 and is looked up like any other; when no snapshot
// has that version, doc_guard answers a conflict.
int64_t integer_or_minus_one(const Json& source, std::string_view key) { return opt_i64_arg(source, key).value_or(-1); }

// Compares note texts, not version numbers. With expect 3, write 2 and latest 5, the guard passes
// if snapshot 5 still reads like snapshot 3, and the text of snapshot 2 is remembered for
// apply_doc. The note may thus have gained snapshots since, as long as its content came back to
// the expected one.
Result<bool> doc_guard(ResearchDbConnection& db, const ApplyWrite& write, std::map<std::string, std::string>& contents) {
  TRY_ASSIGN(auto versions, query_note_versions(db, write.key));
  auto [latest, head] = versions;
  TRY_ASSIGN(std::optional<std::string> current, load_note_snapshot(db, write.key, latest));
  TRY_ASSIGN(std::optional<std::string> expected,
             load_note_snapshot(db, write.key, integer_or_minus_one(*write.source, "expect")));
  TRY_ASSIGN(std::optional<std::string> target,
             load_note_snapshot(db, write.key, integer_or_minus_one(*write.source, "write")));
  // All three snapshots must exist. A head beyond the latest snapshot means that steps were
  // submitted after it, so its text is not the note's current content and cannot be compared.
  if (!current || !expected || !target || latest < head) return false;
  // Stored before the comparison is known, which does no harm: a failed guard ends the batch and
  // the map is never applied.
  contents[write.key] = *target;
  return json::texts_loosely_equal(*current, *expected);
}

Result<bool> cell_guard(ResearchDbConnection& db, const ApplyWrite& write) {
  TRY_ASSIGN(std::optional<Json> current, query_cell_value_doc(db, write.record, write.attribute));
  if (!docs_loosely_equal(current ? &*current : nullptr, expect_of(write))) return false;
  // Only a write that puts a row into the cell is refused when count_note_cells finds a note
  // there; a write without a row object, which clears the cell, skips this check.
  const Json* row = arg_member(*write.source, "row");
  if (row && row->is_object()) {
    TRY_ASSIGN(bool note, count_note_cells(db, write.record, write.attribute));
    if (note) return false;
  }
  return true;
}

// Every id must exist and be in the state the write starts from; a single mismatch refuses the
// whole write.
Result<bool> stamp_guard(ResearchDbConnection& db, const ApplyWrite& write) {
  std::optional<int64_t> deleted_at = opt_i64_arg(*write.source, "deletedAt");
  for (const auto& id : write.ids) {
    TRY_ASSIGN(StampRead read, query_stamp_deleted_at(db, write.table, id));
    if (read.state == StampRead::State::NotFound) return false;
    // Stamping needs live rows, and so does an unstamp that names no deletedAt. An unstamp with
    // deletedAt 500 needs rows trashed at exactly 500: a row trashed again at 700 belongs to a
    // later removal and gives a conflict.
    if (write.kind == WriteKind::Stamp || !deleted_at) {
      if (read.state != StampRead::State::Live) return false;
    } else if (read.state != StampRead::State::Trashed || read.stamp != *deleted_at) {
      return false;
    }
  }
  return true;
}

// Values brought back by an unstamp must not collide with a live value of the same
// cell (or the same claim of it): the unique indexes would refuse the write with a
// raw constraint error, where the caller needs a conflict it can show.
constexpr std::string_view kCellSlotSql =
    "SELECT record || char(31) || attribute || char(31) || quote(doc ->> '$.value.claim') FROM \"values\" WHERE id = ?1";
// Looks for another live value in the slot of value ?1. quote() turns an absent claim into the
// text NULL, so two values without a claim compare as equal, where a plain comparison of SQL NULLs
// would never match.
constexpr std::string_view kSlotTakenSql =
    "SELECT EXISTS (SELECT 1 FROM \"values\" AS v, \"values\" AS t WHERE t.id = ?1 AND v.id <> t.id\n"
    "  AND v.record = t.record AND v.attribute = t.attribute AND v.doc ->> '$.deletedAt' IS NULL\n"
    "  AND quote(v.doc ->> '$.value.claim') = quote(t.doc ->> '$.value.claim'))";

// Checks two kinds of collision, because the rows to restore are still trashed at this point: the
// set finds two ids of this write that want the same slot, and the query finds a live value
// already there.
Result<bool> restored_values_fit(ResearchDbConnection& db, const ApplyWrite& write) {
  std::set<std::string> slots;
  TRY_ASSIGN(sqlite::Statement slot_of, db.prepare_cached(kCellSlotSql));
  for (const auto& id : write.ids) {
    TRY_ASSIGN(std::optional<std::string> slot,
               slot_of.query_optional({id}, [](const sqlite::Row& row) { return row.text(0); }));
    // No row gives no slot to compare; guard runs stamp_guard first, which has already refused ids
    // that do not exist.
    if (!slot) continue;
    // Two trashed values of one cell with the same claim could each come back alone, but not
    // together.
    if (!slots.insert(*slot).second) return false;
    TRY_ASSIGN(sqlite::Statement taken, db.prepare_cached(kSlotTakenSql));
    TRY_ASSIGN(int64_t occupied, taken.query_row({id}, [](const sqlite::Row& row) { return row.int64(0); }));
    if (occupied != 0) return false;
  }
  return true;
}

Result<bool> fields_guard(ResearchDbConnection& db, const ApplyWrite& write) {
  TRY_ASSIGN(std::optional<Json> current, get_doc(db, write.table, write.id));
  const Json* expect = expect_of(write);
  // A write without expect is compared with an empty object here, whereas cell_guard and
  // operation_guard pass a null pointer in that case.
  Json empty = Json::object();
  return docs_loosely_equal(current ? &*current : nullptr, expect ? expect : &empty);
}

Result<bool> operation_guard(ResearchDbConnection& db, const ApplyWrite& write) {
  TRY_ASSIGN(std::optional<Json> current, read_operation_doc(db, write.id));
  return docs_loosely_equal(current ? &*current : nullptr, expect_of(write));
}

Result<bool> guard(ResearchDbConnection& db, const ApplyWrite& write, std::map<std::string, std::string>& contents) {
  switch (write.kind) {
    case WriteKind::Doc: return doc_guard(db, write, contents);
    case WriteKind::Cell: return cell_guard(db, write);
    case WriteKind::Stamp: return stamp_guard(db, write);
    // Only values need the second check, and it runs after the stamps are known to match.
    case WriteKind::Unstamp: {
      TRY_ASSIGN(bool passed, stamp_guard(db, write));
      if (!passed || write.table != "values") return passed;
      return restored_values_fit(db, write);
    }
    case WriteKind::Fields: return fields_guard(db, write);
    case WriteKind::Operation: return operation_guard(db, write);
  }
  return false;
}

// Brings old content back as a new snapshot on top instead of rewinding the versions, so the
// version number only grows.
Result<void> apply_doc(MutationContext& ctx, const ApplyWrite& write, const std::map<std::string, std::string>& contents) {
  auto remembered = contents.find(write.key);
  if (remembered == contents.end()) return base::Ok();
  // Read again rather than kept from the guard, since an earlier write of this batch may have
  // added a snapshot to the same note.
  TRY_ASSIGN(auto versions, query_note_versions(ctx.db, write.key));
  // One above both the latest snapshot and the head: with 7 and 5 the new version is 8. The plain
  // INSERT below depends on this version being unused.
  int64_t version = std::max(versions.first, versions.second) + 1;
  TRY_VOID(ctx.db.execute_cached("INSERT INTO snapshots (key, version, content) VALUES (?1, ?2, ?3)",
                                 {write.key, version, remembered->second}));
  // The new snapshot holds the complete text, so deltas below its version are no longer needed to
  // build the note.
  TRY_VOID(ctx.db.execute_cached("DELETE FROM deltas WHERE key = ?1 AND version < ?2", {write.key, version}));
  TRY_ASSIGN(std::optional<Json> value_doc, get_doc(ctx.db, "values", write.key));
  if (!value_doc || !value_doc->is_object()) return base::Ok();
  const Json* note = value_doc->contains("value") ? arg_member((*value_doc)["value"], "note") : nullptr;
  // The summary belongs to a value whose note member points back at this same key; for other keys
  // the snapshot alone is the whole change.
  if (!note || !note->is_string() || note->get<std::string>() != write.key) return base::Ok();
  TRY_ASSIGN(Json content, parse_doc(remembered->second));
  return refresh_note_summary(ctx.db, write.key, content);
}

// Puts a cell back to the given row, or clears it when the write has no row object. Only the live
// value without a claim is touched; claimed and trashed values of the cell stay as they are.
Result<void> apply_cell(MutationContext& ctx, const ApplyWrite& write) {
  const Json* row = arg_member(*write.source, "row");
  if (!row || !row->is_object()) {
    TRY_VOID(ctx.db.execute_cached(
        "DELETE FROM \"values\" WHERE record = ?1 AND attribute = ?2 AND doc ->> '$.value.claim' IS NULL AND doc ->> "
        "'$.deletedAt' IS NULL",
        {write.record, write.attribute}));
    return base::Ok();
  }
  TRY_ASSIGN(std::optional<Json> live, query_cell_value_doc(ctx.db, write.record, write.attribute));
  Json doc = *row;
  // The search and sorting members are derived from the value and are computed again below, and
  // dropping deletedAt makes the written value live.
  doc.erase("search");
  doc.erase("sorting");
  doc.erase("deletedAt");
  const Json* live_id = live ? arg_member(*live, "_id") : nullptr;
  const Json* row_id = arg_member(*row, "_id");
  // The live value's id wins over the one in the row. The upsert below replaces only the doc
  // column, so a document carrying the row's id would disagree with the id column of the live
  // value it overwrites.
  if (live_id) {
    doc["_id"] = *live_id;
  } else if (row_id && row_id->is_string()) {
    doc["_id"] = *row_id;
  } else {
    doc["_id"] = new_id();
  }
  const Json* live_created = live ? arg_member(*live, "_creationTime") : nullptr;
  const Json* row_created = arg_member(*row, "_creationTime");
  // Creation time is taken from the live value, then from the row, and only then from the
  // mutation's own time.
  doc["_creationTime"] = live_created ? *live_created : row_created ? *row_created : Json(ctx.now);
  doc["database"] = ctx.database_id;
  doc["org"] = ctx.org;
  doc["record"] = write.record;
  doc["attribute"] = write.attribute;
  const Json* value = arg_member(*row, "value");
  doc["value"] = value ? *value : Json(nullptr);
  doc["updated_at"] = ctx.now;
  TRY_ASSIGN(std::optional<Json> attribute, get_doc(ctx.db, "attributes", write.attribute));
  // Validation does not block the write. On success the value it returns replaces the given one
  // and brings its index members; on failure the value is stored as given, without search or
  // sorting, and a warning is logged.
  auto checked = validate_attribute_value(attribute ? &*attribute : nullptr, doc["value"]);
  if (checked.ok()) {
    ValueIndex index = std::move(checked).value();
    doc["value"] = std::move(index.value);
    if (index.search) doc["search"] = *index.search;
    if (index.sorting) doc["sorting"] = std::move(*index.sorting);
  } else {
    mutations_log().warn("[local] {}", checked.error());
  }
  std::string id = doc["_id"].is_string() ? doc["_id"].get<std::string>() : new_id();
  TRY_ASSIGN(std::string text, doc_text(doc));
  // The conflict target repeats the condition of a partial unique index, which SQLite needs to
  // match that index. An existing live value without a claim is updated in place; otherwise a new
  // row is inserted.
  TRY_VOID(ctx.db.execute_cached(
      "INSERT INTO \"values\" (id, record, attribute, doc) VALUES (?1, ?2, ?3, ?4)\n"
      "ON CONFLICT(record, attribute) WHERE doc ->> '$.value.claim' IS NULL AND doc ->> '$.deletedAt' IS NULL DO "
      "UPDATE SET doc = excluded.doc",
      {id, write.record, write.attribute, text}));
  return base::Ok();
}

// Sets or clears the trash stamp on each id. Presence and state were settled by stamp_guard, so
// the updates do not check how many rows they changed.
Result<void> apply_stamp(MutationContext& ctx, const ApplyWrite& write) {
  std::optional<int64_t> deleted_at = opt_i64_arg(*write.source, "deletedAt");
  bool stamp = write.kind == WriteKind::Stamp;
  if (is_record_table(write.table)) {
    // Patents are addressed by their pub column, the other two record tables by id. Clearing the
    // stamp writes NULL to the column.
    std::string sql = fmt::format("UPDATE {} SET deletedAt = ?2 WHERE {} = ?1", write.table,
                                  write.table == "patents" ? "pub" : "id");
    for (const auto& id : write.ids) {
      TRY_VOID(ctx.db.execute_cached(sql, {id, stamp ? deleted_at : std::nullopt}));
    }
    return base::Ok();
  }
  std::string_view table = doc_table_name(write.table);
  // Unstamping removes the member altogether instead of setting it to null, so a restored document
  // has no trace of deletedAt.
  std::string sql = stamp ? fmt::format("UPDATE {} SET doc = json_set(doc, '$.deletedAt', ?2) WHERE id = ?1", table)
                          : fmt::format("UPDATE {} SET doc = json_remove(doc, '$.deletedAt') WHERE id = ?1", table);
  for (const auto& id : write.ids) {
    // An absent deletedAt binds NULL, which json_set stores as JSON null.
    if (stamp) {
      TRY_VOID(ctx.db.execute_cached(sql, {id, deleted_at}));
    } else {
      TRY_VOID(ctx.db.execute_cached(sql, {id}));
    }
  }
  return base::Ok();
}

// Edits single members of a stored document and leaves the others alone; when the document does
// not exist, nothing is written.
Result<void> apply_fields(MutationContext& ctx, const ApplyWrite& write) {
  TRY_ASSIGN(std::optional<Json> doc, get_doc(ctx.db, write.table, write.id));
  if (!doc) return base::Ok();
  const Json* set = arg_member(*write.source, "set");
  if (doc->is_object()) {
    if (set && set->is_object())
      for (const auto& [key, value] : set->items()) (*doc)[key] = value;
    // Runs after set, so a key named in both ends up removed.
    for (const auto& key : string_list_arg(*write.source, "unset")) doc->erase(key);
    bool sets_updated_at = set && set->is_object() && set->contains("updated_at");
    // Refreshes updated_at unless the write sets its own, as a write restoring an earlier time
    // would. Products are left out and change only in the members the write names.
    if (write.table != "products" && !sets_updated_at) (*doc)["updated_at"] = ctx.now;
  }
  TRY_VOID(put_doc(ctx.db, write.table, write.id, *doc));
  if (write.table == "databases") {
    std::optional<std::string> name;
    if (set && set->is_object()) name = opt_string_arg(*set, "name");
    // The registry is not written here; the touch is queued for the dispatcher. Without a string
    // name in set it carries none.
    ctx.registry_touches.push_back(RegistryTouch{std::move(name)});
  }
  return base::Ok();
}

// Replaces or creates the operation document, or deletes the row when the write has no doc object.
Result<void> apply_operation(MutationContext& ctx, const ApplyWrite& write) {
  const Json* doc = arg_member(*write.source, "doc");
  if (!doc || !doc->is_object()) {
    TRY_VOID(ctx.db.execute_cached("DELETE FROM operations WHERE id = ?1", {write.id}));
    return base::Ok();
  }
  Json operation = *doc;
  // Forces the document's _id to the row's id, whatever the given document says, so the two cannot
  // differ.
  operation["_id"] = write.id;
  TRY_ASSIGN(std::string text, finalize_operation_text(operation));
  TRY_VOID(ctx.db.execute_cached(
      "INSERT INTO operations (id, doc) VALUES (?1, ?2)\nON CONFLICT(id) DO UPDATE SET doc = excluded.doc",
      {write.id, text}));
  return base::Ok();
}

Result<void> apply(MutationContext& ctx, const ApplyWrite& write, const std::map<std::string, std::string>& contents) {
  switch (write.kind) {
    case WriteKind::Doc: return apply_doc(ctx, write, contents);
    case WriteKind::Cell: return apply_cell(ctx, write);
    case WriteKind::Stamp:
    case WriteKind::Unstamp: return apply_stamp(ctx, write);
    case WriteKind::Fields: return apply_fields(ctx, write);
    case WriteKind::Operation: return apply_operation(ctx, write);
  }
  return base::Ok();
}

// Builds the event from the caller's members: category falls back to "database", the other texts
// to empty and missing metadata to an empty object.
EventDraft draft_from(const Json& event) {
  auto text = [&](const char* key, std::string_view fallback = "") { return json::string_member_or(event, key, fallback); };
  const Json* metadata = arg_member(event, "metadata");
  return new_event_draft(text("action"), text("category", "database"), text("description"), text("resource_type"),
                         text("resource_id"), metadata ? *metadata : Json::object());
}

}  // namespace

// Answers "applied" or a conflict with its reason; an empty or missing writes list counts as
// applied. Errors propagate to the dispatcher, whose transaction covers all the writes.
Result<void> operations_apply(MutationContext& ctx, const Json& args) {
  std::vector<Json> sources = array_arg(args, "writes");
  std::vector<ApplyWrite> writes;
  std::map<std::string, std::string> contents;
  for (const auto& source : sources) {
    // Parsing and guarding alternate, so a conflict in the first write is answered before a
    // malformed second write could raise its error.
    TRY_ASSIGN(ApplyWrite write, read_write(source));
    TRY_ASSIGN(bool passed, guard(ctx.db, write, contents));
    if (!passed) {
      std::string reason = json::string_member_or(source, "reason", label_of(write));
      ctx.result = Json{{"status", "conflict"}, {"reason", std::move(reason)}};
      // Nothing has been written at this point, because the apply loop starts only after the last
      // guard.
      ctx.counts_unchanged = true;
      return base::Ok();
    }
    writes.push_back(std::move(write));
  }
  for (const auto& write : writes) TRY_VOID(apply(ctx, write, contents));
  // Queued only once all writes have succeeded, so a conflict leaves no event from the caller.
  const Json* event = arg_member(args, "event");
  if (event && event->is_object()) push_event_draft(ctx.pending_events, draft_from(*event));
  ctx.result = Json{{"status", "applied"}};
  return base::Ok();
}

}  // namespace store::localdb

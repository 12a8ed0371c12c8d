// Cell value update.
#include "store/localdb/cell_update.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "base/log/log.h"
#include "store/common/clock.h"
#include "store/localdb/attribute_validation.h"
#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/localdb/json/members.h"
#include "store/localdb/notes.h"
#include "store/localdb/record_tables.h"
#include "store/localdb/values.h"

namespace store::localdb {
namespace {

// Writes or clears the live value of one record under one attribute. set_cell_value loads the
// attribute document, refuses a deleted attribute or record, then picks a route by whether the
// value is empty and whether the attribute's type is "note". An emptied note is stamped as deleted
// and its id collected in the caller's TrashedNotes, while an emptied ordinary cell loses its row.
// Note text becomes a new full snapshot; other values go into a freshly built document that is
// upserted. One call can run several statements and opens no transaction itself, so atomicity
// rests with the caller.
constexpr const char* kLogTarget = "vantrelo_desktop_lib::store::localdb";

// Expects the record as ?1 and the attribute as ?2. The two IS NULL tests repeat the conflict
// target in set_plain_value, so clearing and upserting address the same row; change them together.
constexpr std::string_view kLiveCell =
    "record = ?1 AND attribute = ?2 AND doc ->> '$.value.claim' IS NULL AND doc ->> '$.deletedAt' IS NULL";

// Tests presence only, so even a deletedAt of null counts as deleted. A missing document or one
// that is not an object does not.
bool has_deleted_at(const std::optional<Json>& doc) { return doc && doc->is_object() && doc->contains("deletedAt"); }

void warn(const std::string& message) {
  static const base::log::Logger kLog = base::log::logger(kLogTarget);
  kLog.warn("[local] {}", message);
}

// A product with this id decides alone: deleted it is refused, otherwise it passes without a look
// at the other tables. Without a product, the record is refused only when one of kRecordTables
// holds it with deletedAt set, so an id found nowhere passes.
Result<void> check_record(ResearchDbConnection& db, std::string_view record) {
  TRY_ASSIGN(std::optional<Json> product, get_doc(db, "products", record));
  if (product) {
    if (has_deleted_at(product)) return base::Err(StoreError::io(fmt::format("Product {} not found.", record)));
    return base::Ok();
  }
  for (const auto& t : kRecordTables) {
    // Identifiers cannot be bound as parameters, so table and key are formatted in from the
    // constant kRecordTables; the record itself is bound.
    TRY_ASSIGN(sqlite::Statement statement,
               db.prepare(fmt::format("SELECT EXISTS (SELECT 1 FROM {} WHERE {} = ?1 AND deletedAt IS NOT NULL)",
                                      t.table, t.key)));
    TRY_ASSIGN(bool trashed, statement.query_row({record}, [](const sqlite::Row& row) { return row.boolean(0); }));
    if (trashed) return base::Err(StoreError::io(fmt::format("{} {} not found.", t.label, record)));
  }
  return base::Ok();
}

Result<void> clear_note(ResearchDbConnection& db, std::string_view record, std::string_view attribute,
                        TrashedNotes& trashed) {
  // The ids are read before the update, because a stamped row no longer matches kLiveCell. With no
  // live row the loop is skipped and the call succeeds.
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached(fmt::format("SELECT id FROM \"values\" WHERE {}", kLiveCell)));
  TRY_ASSIGN(std::vector<std::string> ids,
             statement.query_all({record, attribute}, [](const sqlite::Row& row) { return row.text(0); }));
  for (const auto& id : ids) {
    TRY_VOID(db.execute_cached("UPDATE \"values\" SET doc = json_set(doc, '$.deletedAt', ?2) WHERE id = ?1",
                               {id, trashed.stamp}));
    // The list may already hold ids from earlier calls, so the search keeps each id in it once.
    if (std::find(trashed.ids.begin(), trashed.ids.end(), id) == trashed.ids.end()) trashed.ids.push_back(id);
  }
  return base::Ok();
}

Result<void> set_note_text(ResearchDbConnection& db, std::string_view database, std::string_view org,
                           std::string_view record, std::string_view attribute, const Json& value) {
  // Checked before ensure_note_cell, so a refused value leaves no new cell behind.
  if (!value.is_string()) {
    return base::Err(StoreError::io(fmt::format("attribute {} is a note and takes a string", attribute)));
  }
  TRY_ASSIGN(std::string id, ensure_note_cell(db, database, org, record, attribute));
  TRY_ASSIGN(int64_t head, note_head_version(db, id));
  // The text is stored as a whole snapshot one above the head: with head 4 it becomes version 5,
  // and the delete below removes the deltas below 5, which the snapshot supersedes.
  int64_t version = head + 1;
  Json note = note_doc_from_text(value.get_ref<const std::string&>());
  TRY_ASSIGN(std::string text, doc_text(note));
  TRY_VOID(db.execute_cached(
      "INSERT INTO snapshots (key, version, content) VALUES (?1, ?2, ?3)\n"
      "ON CONFLICT(key, version) DO UPDATE SET content = excluded.content",
      {id, version, text}));
  TRY_VOID(db.execute_cached("DELETE FROM deltas WHERE key = ?1 AND version < ?2", {id, version}));
  return refresh_note_summary(db, id, note);
}

Result<void> set_plain_value(ResearchDbConnection& db, std::string_view database, std::string_view org,
                             std::string_view record, std::string_view attribute, const std::optional<Json>& attr_doc,
                             const Json& value) {
  int64_t now = now_unix_ms();
  TRY_ASSIGN(std::optional<std::string> existing, find_cell_value_id(db, record, attribute));
  // The upsert replaces only doc and leaves the id column alone, so the document is built with the
  // id the row already has.
  std::string id = existing ? std::move(*existing) : new_id();
  auto checked = validate_attribute_value(attr_doc ? &*attr_doc : nullptr, value);
  Json doc = new_value_doc(id, now, database, org, record, attribute);
  // The raw value stands unless validation succeeds and replaces it with the stored form.
  doc["value"] = value;
  doc["updated_at"] = now;
  if (checked) {
    ValueIndex index = std::move(checked).value();
    doc["value"] = std::move(index.value);
    if (index.search) doc["search"] = *index.search;
    if (index.sorting) doc["sorting"] = std::move(*index.sorting);
  } else {
    warn(checked.error());
  }
  TRY_ASSIGN(std::string text, doc_text(doc));
  // SQLite accepts this conflict target only if a unique index on (record, attribute) covers the
  // WHERE condition, so the text must stay in step with that partial index.
  TRY_VOID(db.execute_cached(
      "INSERT INTO \"values\" (id, record, attribute, doc) VALUES (?1, ?2, ?3, ?4)\n"
      "ON CONFLICT(record, attribute) WHERE doc ->> '$.value.claim' IS NULL AND doc ->> '$.deletedAt' IS NULL DO "
      "UPDATE SET doc = excluded.doc",
      {id, record, attribute, text}));
  return base::Ok();
}

}  // namespace

Result<void> set_cell_value(ResearchDbConnection& db, std::string_view database, std::string_view org,
                            std::string_view record, std::string_view attribute, const std::optional<Json>& value,
                            TrashedNotes& trashed_notes) {
  TRY_ASSIGN(std::optional<Json> attr_doc, get_doc(db, "attributes", attribute));
  if (has_deleted_at(attr_doc)) return base::Err(StoreError::io(fmt::format("Attribute {} not found.", attribute)));
  TRY_VOID(check_record(db, record));

  // The contains test must come first: operator[] on a const object has undefined behaviour for a
  // missing key.
  bool note_column = attr_doc && attr_doc->is_object() && attr_doc->contains("type") && (*attr_doc)["type"] == "note";
  // The dereferences of value further down rely on an absent value counting as empty here.
  bool empty = json::is_empty_value(value ? &*value : nullptr);
  if (empty && note_column) return clear_note(db, record, attribute, trashed_notes);
  if (empty) {
    TRY_VOID(db.execute_cached(fmt::format("DELETE FROM \"values\" WHERE {}", kLiveCell), {record, attribute}));
    return base::Ok();
  }
  if (note_column) return set_note_text(db, database, org, record, attribute, *value);
  return set_plain_value(db, database, org, record, attribute, attr_doc, *value);
}

}  // namespace store::localdb

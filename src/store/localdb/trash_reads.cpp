// Trash reads and stamp checks.
#include "store/localdb/trash_reads.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <set>

#include "store/localdb/documents.h"
#include "store/localdb/record_tables.h"

namespace store::localdb {
namespace {

// These tables keep the stamp inside the JSON document. For any other name, query_stamp_deleted_at
// looks for a record table, where the stamp is a column.
bool is_stamp_doc_table(std::string_view table) {
  for (std::string_view name : {"pages", "charts", "values", "products", "attributes"}) {
    if (table == name) return true;
  }
  return false;
}

// A stored JSON text that must be an array of texts.
Result<std::vector<std::string>> parse_string_list(std::string_view text) {
  TRY_ASSIGN(Json parsed, parse_doc(text));
  if (!parsed.is_array()) return base::Err(StoreError::io("trash records are not a list of texts"));
  std::vector<std::string> out;
  out.reserve(parsed.size());
  for (const auto& element : parsed) {
    if (!element.is_string()) return base::Err(StoreError::io("trash records are not a list of texts"));
    out.push_back(element.get<std::string>());
  }
  return out;
}

// Takes the list by value and moves its texts out. 17000 ids become batches of 8000, 8000 and
// 1000; an empty list adds no batch, so callers never get an empty one.
void push_batches(std::vector<std::vector<std::string>>& batches, std::vector<std::string> ids) {
  for (std::size_t at = 0; at < ids.size(); at += kTrashedIdBatch) {
    std::size_t end = std::min(ids.size(), at + kTrashedIdBatch);
    batches.emplace_back(std::make_move_iterator(ids.begin() + static_cast<std::ptrdiff_t>(at)),
                         std::make_move_iterator(ids.begin() + static_cast<std::ptrdiff_t>(end)));
  }
}

Result<std::vector<std::string>> texts_of(sqlite::Statement& statement, sqlite::Params params) {
  return statement.query_all(params, [](const sqlite::Row& row) { return row.text(0); });
}

}  // namespace

std::optional<int64_t> json_i64(const Json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  // is_number_integer is true for unsigned values too, so those above the signed maximum must be
  // turned away before the cast; 9223372036854775808 gives nullopt instead of a negative stamp.
  if (value.is_number_unsigned()) {
    auto u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  return value.get<int64_t>();
}

// Reads two sources in turn: the lists kept in trash operations, then the table's own stamped
// rows, which catch records no operation of this kind names. An id listed by two operations comes
// back twice, since only the second source is checked against `seen`.
Result<std::vector<std::vector<std::string>>> trashed_record_ids(ResearchDbConnection& db, std::string_view kind) {
  RecordTable t = record_table_of_kind(kind);
  TRY_ASSIGN(sqlite::Statement listed, db.prepare_cached("SELECT doc ->> '$.trash.records' FROM operations\n"
                                                         "WHERE doc ->> '$.trash.kind' = ?1 AND doc ->> "
                                                         "'$.deletedAt' IS NOT NULL\n"
                                                         "ORDER BY doc ->> '$.deletedAt', rowid"));
  std::vector<std::vector<std::string>> lists;
  std::set<std::string, std::less<>> seen;
  TRY_VOID(listed.for_each({kind}, [&](const sqlite::Row& row) -> Result<void> {
    TRY_ASSIGN(std::optional<std::string> text, row.optional_text(0));
    std::vector<std::string> ids;
    // An operation without a records member yields NULL here. It counts as an empty list, while
    // text that is not an array of texts fails the whole read.
    if (text) {
      TRY_ASSIGN(ids, parse_string_list(*text));
    }
    // Copies the ids into `seen` before the next line moves the list away; in the other order the
    // set would stay empty and listed rows would be returned again as unlisted.
    seen.insert(ids.begin(), ids.end());
    lists.push_back(std::move(ids));
    return base::Ok();
  }));
  TRY_ASSIGN(sqlite::Statement stamped,
             db.prepare_cached(
                 fmt::format("SELECT {} FROM {} WHERE deletedAt IS NOT NULL ORDER BY seq", t.key, t.table)));
  TRY_ASSIGN(std::vector<std::string> stamped_ids, texts_of(stamped, {}));
  std::vector<std::string> unlisted;
  for (auto& id : stamped_ids) {
    if (!seen.count(id)) unlisted.push_back(std::move(id));
  }
  lists.push_back(std::move(unlisted));
  std::vector<std::vector<std::string>> batches;
  // Each list is cut on its own, so a batch never mixes ids of two operations. Lists of 3 and 8001
  // ids give batches of 3, 8000 and 1.
  for (auto& list : lists) push_batches(batches, std::move(list));
  return batches;
}

// Keeps the order of the batches but loses their bounds, so the result can be longer than
// kTrashedIdBatch.
Result<std::vector<std::string>> trashed_record_ids_joined(ResearchDbConnection& db, std::string_view kind) {
  TRY_ASSIGN(auto batches, trashed_record_ids(db, kind));
  std::vector<std::string> out;
  for (auto& batch : batches) {
    for (auto& id : batch) out.push_back(std::move(id));
  }
  return out;
}

// A table name cannot be bound as an SQL parameter, so it goes through doc_table_name before it
// enters the text. The query sets no order, and callers must not rely on one.
Result<std::vector<std::string>> trashed_doc_ids(ResearchDbConnection& db, std::string_view table) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached(fmt::format("SELECT id FROM {} WHERE doc ->> '$.deletedAt' IS NOT NULL",
                                           doc_table_name(table))));
  return texts_of(statement, {});
}

Result<StampRead> query_stamp_deleted_at(ResearchDbConnection& db, std::string_view table, std::string_view id) {
  if (is_stamp_doc_table(table)) {
    TRY_ASSIGN(std::optional<Json> doc, get_doc(db, table, id));
    if (!doc) return StampRead::not_found();
    if (doc->is_object()) {
      auto it = doc->find("deletedAt");
      if (it != doc->end()) {
        // A deletedAt that is null, a text, a fraction or out of range gives no stamp and falls
        // through to live.
        if (auto stamp = json_i64(*it)) return StampRead::trashed(*stamp);
      }
    }
    return StampRead::live();
  }
  auto record = record_table_named(table);
  if (!record) return base::Err(StoreError::io(fmt::format("unknown stamp table: {}", table)));
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare(fmt::format("SELECT deletedAt FROM {} WHERE {} = ?1", record->table, record->key)));
  // The result is nested: the outer optional is empty when no row has the id, the inner one when
  // the row exists but its deletedAt is NULL. The two checks below must keep that order.
  TRY_ASSIGN(auto found, statement.query_optional({id}, [](const sqlite::Row& row) { return row.optional_int64(0); }));
  if (!found) return StampRead::not_found();
  if (!*found) return StampRead::live();
  return StampRead::trashed(**found);
}

// Compares the stamp as well as the id. An item removed at 1000, restored and removed again at
// 2000 gives false for 1000, so work meant for the first removal can tell that it no longer
// applies.
Result<bool> count_stamped_record(ResearchDbConnection& db, int64_t stamp, std::string_view table,
                                  std::string_view id) {
  std::string sql;
  if (auto record = record_table_named(table)) {
    sql = fmt::format("SELECT COUNT(*) FROM {} WHERE {} = ?1 AND deletedAt = ?2", record->table, record->key);
  } else {
    sql = fmt::format("SELECT COUNT(*) FROM {} WHERE id = ?1 AND doc ->> '$.deletedAt' = ?2", doc_table_name(table));
  }
  TRY_ASSIGN(sqlite::Statement statement, db.prepare_cached(sql));
  TRY_ASSIGN(int64_t count, statement.query_row({id, stamp}, [](const sqlite::Row& row) { return row.int64(0); }));
  return count > 0;
}

std::vector<std::string> trash_list(const Json& operation, std::string_view member) {
  std::vector<std::string> out;
  if (!operation.is_object()) return out;
  auto trash = operation.find("trash");
  if (trash == operation.end() || !trash->is_object()) return out;
  auto list = trash->find(std::string(member));
  if (list == trash->end() || !list->is_array()) return out;
  for (const auto& element : *list) {
    // Elements that are not texts are dropped without an error, so positions in the result may
    // differ from those in the stored array.
    if (element.is_string()) out.push_back(element.get<std::string>());
  }
  return out;
}

// Pages already in the trash are included. The withdrawal needs them to find the pages it brings
// back, and remove_record_pages sorts them out through the result of stamp_doc_deleted.
Result<std::vector<std::string>> record_pages(ResearchDbConnection& db, std::string_view record_id) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached("SELECT id FROM pages WHERE doc ->> '$.type' = 'record' AND doc ->> "
                               "'$.settings.record' = ?1"));
  return texts_of(statement, {record_id});
}

Result<std::vector<std::string>> remove_record_pages(ResearchDbConnection& db, const std::vector<std::string>& record_ids,
                                                     int64_t stamp) {
  std::vector<std::string> stamped;
  for (const auto& record : record_ids) {
    TRY_ASSIGN(std::vector<std::string> pages, record_pages(db, record));
    for (auto& page : pages) {
      TRY_ASSIGN(bool changed, stamp_doc_deleted(db, "pages", page, stamp));
      // Only pages changed by this call are reported, so a page trashed earlier is not claimed by
      // this removal. An error part-way returns at once and leaves the pages before it stamped,
      // unless the caller rolls back.
      if (changed) stamped.push_back(std::move(page));
    }
  }
  return stamped;
}

}  // namespace store::localdb

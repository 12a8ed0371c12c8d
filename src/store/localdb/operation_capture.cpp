// Journal capture into operation documents.
#include "store/localdb/operation_capture.h"

#include <nlohmann/json.hpp>

#include <unordered_map>
#include <vector>

#include "store/localdb/json/doc_predicates.h"
#include "base/json/loosely_equal.h"
#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/localdb/journal.h"
#include "store/localdb/json/members.h"

namespace store::localdb {
namespace {

// Turns the journal rows of one mutation into a single undo document. Rows are read in sequence
// order and folded by table and id, while added snapshots go to a list of their own; the journal
// is then cleared and pairs without a net change are dropped. Trash rewrites follow, and the
// limits decide whether the lists are stored or replaced by an overflow mark. A separate
// comparison tells whether a current document still matches an expected subset.
struct JournalRow {
  std::string tbl;
  std::string id;
  std::optional<std::string> before;
  std::optional<std::string> after;
};

// The net change of one row: before comes from its first journal row, after from its last. An
// empty before means the row was created, an empty after that it is gone at the end.
struct Pair {
  std::string tbl;
  std::string id;
  std::optional<std::string> before;
  std::optional<std::string> after;
};

// Tables whose images lose null members, whose deletions are left out of the operation, and whose
// rows do not count as entries.
bool is_record_table(std::string_view tbl) {
  return tbl == "patents" || tbl == "papers" || tbl == "standards";
}

Json member_value_or_null(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? Json(nullptr) : *it;
}

Result<std::vector<JournalRow>> read_journal(ResearchDbConnection& db) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached("SELECT tbl, id, before, after FROM journal ORDER BY seq"));
  return statement.query_all({}, [](const sqlite::Row& row) -> Result<JournalRow> {
    JournalRow out;
    TRY_ASSIGN(out.tbl, row.text(0));
    TRY_ASSIGN(out.id, row.text(1));
    TRY_ASSIGN(out.before, row.optional_text(2));
    TRY_ASSIGN(out.after, row.optional_text(3));
    return out;
  });
}

std::size_t text_length(const std::optional<std::string>& text) { return text ? text->size() : 0; }

}  // namespace

// The JSON null for an absent text is what lets the capture loop tell a missing side from a
// document with is_object.
Result<Json> parse_journal_image(bool record_table, const std::optional<std::string>& text) {
  if (!text) return Json(nullptr);
  TRY_ASSIGN(Json value, parse_doc(*text));
  if (record_table) return json::drop_null_members(std::move(value));
  return value;
}

Result<int64_t> count_step_operations(ResearchDbConnection& db, std::string_view step) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached("SELECT COUNT(*) FROM operations WHERE doc ->> '$.step' = ?1"));
  return statement.query_row({step}, [](const sqlite::Row& row) { return row.int64(0); });
}

Result<std::string> finalize_operation_text(Json& operation) {
  operation["size"] = 0;
  TRY_ASSIGN(std::string unsized, doc_text(operation));
  // The length is taken with the single digit 0 in place, so the member does not count its own
  // extra digits: at 1234 bytes unsized, size says 1234 and the returned text has 1237.
  operation["size"] = static_cast<int64_t>(unsized.size());
  return doc_text(operation);
}

Result<void> capture_journal_operation(ResearchDbConnection& db, std::string_view step,
                                       const std::optional<std::string>& agent, int64_t operation_time,
                                       const std::vector<TrashRewrite>& trash_rewrites) {
  TRY_ASSIGN(std::vector<JournalRow> rows, read_journal(db));

  Json docs = Json::array();
  bool snapshot_rewritten = false;
  std::vector<Pair> pairs;
  std::unordered_map<std::string, std::size_t> pair_index;
  for (auto& row : rows) {
    if (row.tbl == "snapshots") {
      // Only an inserted snapshot can be listed. Any other change, such as a rewrite or a
      // deletion, sets the flag that forces overflow below.
      if (!row.before && row.after) {
        TRY_ASSIGN(Json after, parse_doc(*row.after));
        docs.push_back(Json{{"key", row.id},
                            {"version", member_value_or_null(after, "version")},
                            {"from", member_value_or_null(after, "from")},
                            {"head", member_value_or_null(after, "head")}});
      } else {
        snapshot_rewritten = true;
      }
      continue;
    }
    std::string key = row.tbl;
    // The zero byte keeps table and id apart, so "ab" with "c" and "a" with "bc" give different
    // keys.
    key += '\0';
    key += row.id;
    // pairs.size() is read before the push_back, so it is the index the new pair will get. The
    // pairs keep the order in which rows were first touched.
    auto [it, inserted] = pair_index.try_emplace(std::move(key), pairs.size());
    if (inserted) {
      pairs.push_back(Pair{std::move(row.tbl), std::move(row.id), std::move(row.before), std::move(row.after)});
    } else {
      // Only after moves on: a row changed from A to B and then from B to C ends as A to C.
      pairs[it->second].after = std::move(row.after);
    }
  }

  // The rows are already in memory. Clearing here, ahead of the return for an empty operation,
  // keeps them from being counted again in the next capture.
  TRY_VOID(clear_journal(db));

  Json images = Json::array();
  int64_t entries = static_cast<int64_t>(docs.size());
  int64_t bytes = 0;
  for (auto& pair : pairs) {
    // Both sides are empty when the mutation created the row and deleted it again.
    if (!pair.before && !pair.after) continue;
    if (pair.before && pair.after && *pair.before == *pair.after) continue;
    bool record = is_record_table(pair.tbl);
    TRY_ASSIGN(Json before, parse_journal_image(record, pair.before));
    TRY_ASSIGN(Json after, parse_journal_image(record, pair.after));
    // For other tables an update that changes only timestamps is dropped, while a creation or
    // deletion passes because one side is not an object.
    if (record) {
      // Trashing and hard deletion of records are recorded by the trash operations.
      if (!after.is_object() || after.contains("deletedAt")) continue;
    } else if (before.is_object() && after.is_object() && !docs_differ_ignoring_timestamps(before, after)) {
      continue;
    }
    // Record rows are left out of the entry count, but their bytes still count towards the byte
    // limit.
    if (!record) ++entries;
    bytes += static_cast<int64_t>(text_length(pair.before) + text_length(pair.after));
    images.push_back(Json{{"table", std::move(pair.tbl)},
                          {"id", std::move(pair.id)},
                          {"before", std::move(before)},
                          {"after", std::move(after)}});
  }

  for (const auto& rewrite : trash_rewrites) {
    TRY_ASSIGN(Json before, parse_doc(rewrite.before));
    TRY_ASSIGN(Json after, parse_journal_image(false, rewrite.after));
    ++entries;
    bytes += static_cast<int64_t>(rewrite.before.size() + text_length(rewrite.after));
    images.push_back(Json{{"table", "operations"}, {"id", rewrite.id}, {"before", std::move(before)}, {"after", std::move(after)}});
  }

  // The flag keeps a mutation that only rewrote or deleted snapshots from going unrecorded: it is
  // stored as an overflow with empty lists.
  if (images.empty() && docs.empty() && !snapshot_rewritten) return base::Ok();

  TRY_ASSIGN(int64_t step_operations, count_step_operations(db, step));
  // The count is taken before the insert: with 255 earlier operations this one keeps its lists,
  // with 256 it overflows. Entries and bytes may reach their limits exactly.
  bool overflow = step_operations >= kMaxOperationsPerStep || entries > kMaxOperationEntries ||
                  bytes > kMaxOperationJournalBytes || snapshot_rewritten;
  if (overflow) {
    images = Json::array();
    docs = Json::array();
  }

  std::string id = new_id();
  Json operation = Json::object();
  operation["_id"] = id;
  operation["step"] = step;
  operation["state"] = "done";
  operation["stackedAt"] = operation_time;
  operation["changedAt"] = operation_time;
  operation["label"] = "";
  operation["images"] = std::move(images);
  operation["docs"] = std::move(docs);
  if (agent) operation["agent"] = *agent;
  if (overflow) operation["overflow"] = true;
  // Must follow the last change to the operation, since the size covers the members set above.
  TRY_ASSIGN(std::string text, finalize_operation_text(operation));
  TRY_VOID(db.execute_cached("INSERT INTO operations (id, doc) VALUES (?1, ?2)", {id, text}));
  return base::Ok();
}

// A null pointer stands for a missing document, which matches only an expected null pointer or
// JSON null. Otherwise just the expected members are compared, so extra members of the current
// document do not matter and an expected empty object matches any existing document.
bool docs_loosely_equal(const Json* current, const Json* expected) {
  if (!expected) return !current;
  if (expected->is_null() || !current) return !current && expected->is_null();
  if (!expected->is_object()) return false;
  for (const auto& [key, value] : expected->items()) {
    const Json* member = nullptr;
    if (current->is_object()) {
      auto it = current->find(key);
      if (it != current->end()) member = &*it;
    }
    if (!base::json::loosely_equal(member, &value)) return false;
  }
  return true;
}

}  // namespace store::localdb

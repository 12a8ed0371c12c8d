// The operation and undo-step queries: the operations of a step, the step list, the
// next steps to undo and redo, the retire candidate, the trash operations, and the
// current rows behind an operation's images.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <map>

#include "store/localdb/documents.h"
#include "store/localdb/effective_step.h"
#include "store/localdb/json/members.h"
#include "store/localdb/queries/query_params.h"
#include "store/localdb/query_docs.h"
#include "store/localdb/values.h"

namespace store::localdb {

// Answers read queries on the operations table and on the rows that operations touched. A caller
// picks a NamedQuery from the table at the end, and its function reads the JSON params, runs its
// SELECTs on the given connection and returns JSON, passing the first failure straight back.
// Operations are grouped by the step, state, stackedAt and changedAt members of their doc.
// effective_step turns a step name into the key that is still free of undone operations, and
// operations_last relies on it to search under the right key. No state is kept between calls.
Result<std::string> effective_step(ResearchDbConnection& db, std::string_view step) {
  std::string key(step);
  while (true) {
    TRY_ASSIGN(sqlite::Statement statement, db.prepare("SELECT MAX(doc ->> '$.changedAt') FROM operations\n"
                                                       "WHERE doc ->> '$.step' = ?1 AND doc ->> '$.state' = 'undone'"));
    // MAX over no matching rows still yields one row holding NULL, so query_row has a row to read
    // and an empty optional means that nothing under this key is undone.
    TRY_ASSIGN(std::optional<int64_t> latest,
               statement.query_row({key}, [](const sqlite::Row& row) { return row.optional_int64(0); }));
    if (!latest) return key;
    // Each pass lengthens the key and looks again, because the derived key may have been undone
    // too. With step "s" undone at 100 and "s~100" undone at 250, the result is "s~100~250". The
    // loop ends at the first key without an undone operation.
    key = fmt::format("{}~{}", key, *latest);
  }
}

namespace queries {
namespace {

// Tables whose rows are read as whole documents through get_doc. The same list decides in
// only_rewrote_documents which images count as document rewrites, so adding a table changes both
// answers.
constexpr std::string_view kDocTables[] = {"databases", "pages", "charts", "attributes", "products", "values"};

// A table with real columns instead of a doc. The key serves as the column name in the SQL and as
// the member name in the JSON that record_row builds.
struct RecordTable {
  std::string_view table, key;
};
constexpr RecordTable kRecordTables[] = {{"patents", "pub"}, {"papers", "id"}, {"standards", "id"}};

bool is_doc_table(std::string_view table) {
  return std::find(std::begin(kDocTables), std::end(kDocTables), table) != std::end(kDocTables);
}

// The pointer refers to an element of the constant array, so it stays valid for the life of the
// program. Null means that the name is not a record table.
const RecordTable* record_table(std::string_view table) {
  for (const auto& t : kRecordTables) {
    if (t.table == table) return &t;
  }
  return nullptr;
}

// A member that holds JSON null counts the same as a missing one.
bool absent_or_null(const Json& doc, const char* key) {
  const Json* value = json::find_member(doc, key);
  return !value || value->is_null();
}

Result<Json> operations_step(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string step, required_text(params, "step"));
  return query_docs(db,
                    "SELECT doc FROM operations WHERE doc ->> '$.step' = ?1\n"
                    "ORDER BY doc ->> '$.stackedAt', rowid",
                    {step});
}

// Folds the operations into one group for each pair of state and step. A step with both done and
// undone operations therefore appears twice, once for each state. Operations without a step are
// left out by the SQL.
Result<Json> operations_steps(ResearchDbConnection& db, const Json&) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached("SELECT id, doc ->> '$.step', doc ->> '$.state', doc ->> '$.stackedAt', doc ->> "
                               "'$.changedAt', doc ->> '$.size'\n"
                               "FROM operations WHERE doc ->> '$.step' IS NOT NULL\n"
                               "ORDER BY doc ->> '$.stackedAt', rowid"));
  Json groups = Json::array();
  // Groups stay in the order of their first row; the ordered index only finds them.
  std::map<std::pair<std::string, std::string>, std::size_t> index;
  TRY_VOID(statement.for_each({}, [&](const sqlite::Row& row) -> Result<void> {
    TRY_ASSIGN(std::string id, row.text(0));
    TRY_ASSIGN(std::string step, row.text(1));
    TRY_ASSIGN(std::optional<std::string> state, row.optional_text(2));
    TRY_ASSIGN(std::optional<int64_t> stacked_at, row.optional_int64(3));
    TRY_ASSIGN(std::optional<int64_t> changed_at, row.optional_int64(4));
    TRY_ASSIGN(std::optional<int64_t> size, row.optional_int64(5));
    // A missing state is grouped as "done". The SQL of latest_in_state and operations_last
    // compares the stored state itself, so such a row does not match there.
    std::string state_text = state.value_or("done");
    // groups.size() is the position the new group will take, so the push_back below must happen
    // exactly when the key is fresh. Otherwise the stored positions would no longer match the
    // array.
    auto [at, fresh] = index.try_emplace({state_text, step}, groups.size());
    if (fresh) {
      Json group = Json::object();
      group["step"] = step;
      group["state"] = state_text;
      group["stackedAt"] = stacked_at.value_or(0);
      group["changedAt"] = changed_at.value_or(0);
      group["size"] = size.value_or(0);
      group["operations"] = Json::array({id});
      groups.push_back(std::move(group));
      return base::Ok();
    }
    Json& group = groups[at->second];
    // A group carries its latest change, its earliest stacking time and its total size. Rows with
    // changedAt 10 and 30, stackedAt 5 and 7 and sizes 2 and 4 give 30, 5 and 6. A missing number
    // counts as 0, which also pulls stackedAt down to 0.
    group["changedAt"] = std::max(group["changedAt"].get<int64_t>(), changed_at.value_or(0));
    group["stackedAt"] = std::min(group["stackedAt"].get<int64_t>(), stacked_at.value_or(0));
    group["size"] = group["size"].get<int64_t>() + size.value_or(0);
    group["operations"].push_back(id);
    return base::Ok();
  }));
  return groups;
}

// The latest operation in a state whose step is not skipped.
Result<Json> latest_in_state(ResearchDbConnection& db, std::string_view state, const std::vector<std::string>& skip) {
  // The row id breaks ties between equal changedAt values, so the row with the higher id wins.
  TRY_ASSIGN(sqlite::Statement statement, db.prepare_cached("SELECT doc ->> '$.step', doc FROM operations\n"
                                                            "WHERE doc ->> '$.state' = ?1 AND doc ->> '$.step' IS NOT "
                                                            "NULL\n"
                                                            "ORDER BY doc ->> '$.changedAt' DESC, rowid DESC"));
  std::optional<std::string> found;
  TRY_VOID(statement.bind({state}));
  // Rows arrive newest first and are read one at a time, so the scan stops at the first step
  // outside the skip list. If every step is skipped, the rows run out and the answer is null.
  while (!found) {
    TRY_ASSIGN(bool has_row, statement.step());
    if (!has_row) break;
    TRY_ASSIGN(std::string step, statement.row().text(0));
    if (std::find(skip.begin(), skip.end(), step) != skip.end()) continue;
    TRY_ASSIGN(found, statement.row().text(1));
  }
  // The loop can leave in the middle of the result. The reset ends the scan, since an SQLite
  // statement that is still active keeps its read open, and this one comes from the cache.
  statement.reset();
  if (!found) return Json();
  return parse_doc(*found);
}

// The members done and undone each hold a whole operation or null, and the skip list applies to
// both.
Result<Json> operations_state(ResearchDbConnection& db, const Json& params) {
  std::vector<std::string> skip = unique_text_list(params, "skip");
  Json out = Json::object();
  TRY_ASSIGN(out["done"], latest_in_state(db, "done", skip));
  TRY_ASSIGN(out["undone"], latest_in_state(db, "undone", skip));
  // The newest stacking time ignores the skip list, the state and whether the operation has a
  // step. It is null when no operation has a stackedAt.
  TRY_ASSIGN(sqlite::Statement newest,
             db.prepare("SELECT MAX(doc ->> '$.stackedAt') FROM operations WHERE doc ->> '$.stackedAt' IS NOT NULL"));
  TRY_ASSIGN(std::optional<int64_t> stacked,
             newest.query_row({}, [](const sqlite::Row& row) { return row.optional_int64(0); }));
  out["newest"] = stacked ? Json(*stacked) : Json();
  return out;
}

// True only for an operation that changed existing documents and did nothing else. There must be
// at least one image, and each needs an object on both sides, so an insert or a delete, which
// lacks one side, disqualifies the whole operation.
bool only_rewrote_documents(const Json& doc) {
  const Json* images = json::find_member(doc, "images");
  if (!images || !images->is_array() || images->empty()) return false;
  for (const auto& image : *images) {
    const Json* before = json::find_member(image, "before");
    const Json* after = json::find_member(image, "after");
    const Json* table = json::find_member(image, "table");
    if (!before || !before->is_object() || !after || !after->is_object()) return false;
    if (!table || !table->is_string() || !is_doc_table(table->get_ref<const std::string&>())) return false;
  }
  if (!absent_or_null(doc, "trash") || !absent_or_null(doc, "overflow")) return false;
  // Here a missing member does not pass: docs must be present as an empty array, unlike trash and
  // overflow, which may be absent.
  const Json* docs = json::find_member(doc, "docs");
  return docs && docs->is_array() && docs->empty();
}

// Finds the most recently stacked done operation under the step's effective key. If that one did
// more than rewrite documents the answer is null, and no older operation is tried.
Result<Json> operations_last(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string step, required_text(params, "step"));
  TRY_ASSIGN(std::string key, effective_step(db, step));
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare("SELECT doc FROM operations WHERE doc ->> '$.step' = ?1 AND doc ->> '$.state' = 'done'\n"
                        "ORDER BY doc ->> '$.stackedAt' DESC, rowid DESC LIMIT 1"));
  TRY_ASSIGN(auto text, statement.query_optional({key}, [](const sqlite::Row& row) { return row.text(0); }));
  if (!text) return Json();
  TRY_ASSIGN(Json doc, parse_doc(*text));
  return only_rewrote_documents(doc) ? doc : Json();
}

// The limit is inclusive: with before at 500, an operation deleted at 500 is listed and one
// deleted at 501 is not. A missing deletedAt compares as NULL and drops out. The oldest come
// first, and those with finalizingAt set are left out.
Result<Json> operations_due(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(int64_t before, required_integer(params, "before"));
  return query_docs(db,
                    "SELECT doc FROM operations\n"
                    "WHERE doc ->> '$.trash' IS NOT NULL AND doc ->> '$.deletedAt' <= ?1 AND doc ->> "
                    "'$.finalizingAt' IS NULL\n"
                    "ORDER BY doc ->> '$.deletedAt', rowid",
                    {before});
}

// Uses the same trash and finalizingAt conditions as operations_due but has no time limit, and the
// most recently deleted come first.
Result<Json> operations_trash(ResearchDbConnection& db, const Json&) {
  return query_docs(db,
                    "SELECT doc FROM operations\n"
                    "WHERE doc ->> '$.trash' IS NOT NULL AND doc ->> '$.deletedAt' IS NOT NULL AND doc ->> "
                    "'$.finalizingAt' IS NULL\n"
                    "ORDER BY doc ->> '$.deletedAt' DESC, rowid DESC");
}

// Builds a JSON object from the columns of a record row, or null when the id is not found.
Result<Json> record_row(ResearchDbConnection& db, const RecordTable& t, const std::string& id) {
  // Table and column names cannot be bound as parameters, so they are formatted into the text and
  // must come from kRecordTables. The id is outside input and goes through ?1.
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare(fmt::format("SELECT json_object('{0}', {0}, 'seq', seq, 'added_at', added_at, 'corpus', "
                                    "corpus, 'deletedAt', deletedAt)\n"
                                    "FROM {1} WHERE {0} = ?1",
                                    t.key, t.table)));
  TRY_ASSIGN(auto text, statement.query_optional({id}, [](const sqlite::Row& row) { return row.text(0); }));
  if (!text) return Json();
  TRY_ASSIGN(Json row, parse_doc(*text));
  // json_object writes a NULL column as a null member. Dropping these means that a record without
  // deletedAt has no such member at all.
  return json::drop_null_members(std::move(row));
}

// The answer has one element for each id, in the same order, so a caller can match them by
// position. An entry that cannot be looked up becomes null instead of being skipped: for ids ["a",
// 5] the second element is null. Without a table name, all elements are null.
Result<Json> current_rows(ResearchDbConnection& db, const Json& params) {
  Json out = Json::array();
  const Json* ids = json::find_member(params, "ids");
  if (!ids || !ids->is_array()) return out;
  std::optional<std::string> table = optional_text(params, "table");
  for (const auto& id : *ids) {
    if (!id.is_string() || !table) {
      out.push_back(nullptr);
      continue;
    }
    const auto& text = id.get_ref<const std::string&>();
    if (is_doc_table(*table)) {
      TRY_ASSIGN(std::optional<Json> doc, get_doc(db, *table, text));
      out.push_back(doc_or_null(std::move(doc)));
    } else if (const RecordTable* t = record_table(*table)) {
      TRY_ASSIGN(Json row, record_row(db, *t, text));
      out.push_back(std::move(row));
    } else {
      out.push_back(nullptr);
    }
  }
  return out;
}

// Keeps the same positional rule as current_rows. A cell is an array whose first two elements are
// strings, and further elements are ignored.
Result<Json> current_cells(ResearchDbConnection& db, const Json& params) {
  Json out = Json::array();
  const Json* cells = json::find_member(params, "cells");
  if (!cells || !cells->is_array()) return out;
  for (const auto& cell : *cells) {
    if (!cell.is_array() || cell.size() < 2 || !cell[0].is_string() || !cell[1].is_string()) {
      out.push_back(nullptr);
      continue;
    }
    TRY_ASSIGN(std::optional<Json> doc,
               query_cell_value_doc(db, cell[0].get_ref<const std::string&>(), cell[1].get_ref<const std::string&>()));
    out.push_back(doc_or_null(std::move(doc)));
  }
  return out;
}

// Reports for each note key the newest snapshot version and the version reached once the stored
// deltas are counted, again by position.
Result<Json> note_heads(ResearchDbConnection& db, const Json& params) {
  Json out = Json::array();
  const Json* docs = json::find_member(params, "docs");
  if (!docs || !docs->is_array()) return out;
  for (const auto& key : *docs) {
    if (!key.is_string()) {
      out.push_back(nullptr);
      continue;
    }
    // A delta row starts at its version and adds one for each step. A snapshot at 5 with delta
    // rows at 5 (3 steps) and 8 (2 steps) gives version 5 and latest 10.
    TRY_ASSIGN(sqlite::Statement statement,
               db.prepare("SELECT (SELECT MAX(version) FROM snapshots WHERE key = ?1),\n"
                          "(SELECT MAX(version + json_array_length(steps)) FROM deltas WHERE key = ?1)"));
    using Heads = std::pair<std::optional<int64_t>, std::optional<int64_t>>;
    TRY_ASSIGN(Heads heads, statement.query_row({key.get_ref<const std::string&>()},
                                                [](const sqlite::Row& row) -> store::Result<Heads> {
                                                  TRY_ASSIGN(auto snapshot, row.optional_int64(0));
                                                  TRY_ASSIGN(auto delta, row.optional_int64(1));
                                                  return Heads(snapshot, delta);
                                                }));
    // Null marks a key with neither snapshots nor deltas. With deltas alone, version is 0.
    if (!heads.first && !heads.second) {
      out.push_back(nullptr);
      continue;
    }
    Json head = Json::object();
    head["version"] = heads.first.value_or(0);
    // The larger of the two is taken because a snapshot may be newer than the end of the stored
    // deltas.
    head["latest"] = std::max(heads.first.value_or(0), heads.second.value_or(0));
    out.push_back(std::move(head));
  }
  return out;
}

// Answers three independent lookups in one call. A missing ids, cells or docs parameter gives an
// empty array for its member, while a failure in one lookup fails the whole query.
Result<Json> operations_rows(ResearchDbConnection& db, const Json& params) {
  Json out = Json::object();
  TRY_ASSIGN(out["rows"], current_rows(db, params));
  TRY_ASSIGN(out["cells"], current_cells(db, params));
  TRY_ASSIGN(out["docs"], note_heads(db, params));
  return out;
}

// Binds each public query name to its function. A function missing here cannot be reached through
// operation_queries.
constexpr NamedQuery kOperationQueries[] = {
    {"operations_step", operations_step},   {"operations_steps", operations_steps},
    {"operations_state", operations_state}, {"operations_last", operations_last},
    {"operations_due", operations_due},     {"operations_trash", operations_trash},
    {"operations_rows", operations_rows},
};

}  // namespace

// The span points into a constant array with static storage, so callers may keep it.
std::span<const NamedQuery> operation_queries() { return kOperationQueries; }

}  // namespace queries
}  // namespace store::localdb

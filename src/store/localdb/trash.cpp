// Trash operations: stamps and the trash operation documents.
#include "store/localdb/trash.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "base/json/loosely_equal.h"
#include "base/json/number_conversions.h"
#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/localdb/operation_capture.h"
#include "store/localdb/operation_label.h"

namespace store::localdb {
namespace {

// Records what was moved to the trash as operation documents with a label, names and a deletion
// stamp. Within one step, trash_deleted_at_for_step returns the stamp of an operation still open,
// and record_trash_operation, given that same stamp, finds the operation and merges into it. When
// nothing matches, or there is no step, a new row is inserted. Both ways derive the label from the
// names and the full list count, and pass the document through finalize_operation_text before
// writing it.
constexpr std::string_view kOpenStampSql =
    "SELECT doc ->> '$.deletedAt' FROM operations\n"
    "WHERE doc ->> '$.step' = ?1 AND doc ->> '$.trash.kind' = ?2 AND doc ->> '$.deletedAt' IS NOT NULL\n"
    "AND doc ->> '$.finalizingAt' IS NULL AND (?3 IS NULL OR doc ->> '$.trash.page' = ?3)\n"
    "ORDER BY rowid DESC LIMIT 1";

// Here deletedAt must equal the given stamp, so a call with another stamp starts a new operation.
// A NULL page switches the page test off, so it also matches operations that have a page. The
// highest rowid wins when several fit.
constexpr std::string_view kOpenOperationSql =
    "SELECT id, doc FROM operations\n"
    "WHERE doc ->> '$.step' = ?1 AND doc ->> '$.trash.kind' = ?2 AND doc ->> '$.deletedAt' = ?3\n"
    "AND doc ->> '$.finalizingAt' IS NULL AND (?4 IS NULL OR doc ->> '$.trash.page' = ?4)\n"
    "ORDER BY rowid DESC LIMIT 1";

std::optional<std::string> text_member(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Fragments of these two fields keep their index unchanged when merged.
bool is_sorting_field(const Json& fragment) {
  auto field = text_member(fragment, "field");
  return field && (*field == "sorting" || *field == "mobileSorting");
}

// A fragment without a numeric index counts as position 0.
int64_t index_of(const Json& fragment) {
  if (!fragment.is_object()) return 0;
  auto it = fragment.find("index");
  if (it == fragment.end() || !it->is_number()) return 0;
  return base::json::number_to_i64_saturating(*it);
}

bool same_member(const Json& a, const Json& b, const char* key) {
  // A missing member is passed on as a null pointer, so the comparison can tell it from a stored
  // JSON null.
  const Json* x = a.is_object() && a.contains(key) ? &a.at(key) : nullptr;
  const Json* y = b.is_object() && b.contains(key) ? &b.at(key) : nullptr;
  return base::json::loosely_equal(x, y);
}

bool contains_loosely(const Json& list, const Json& value) {
  return std::any_of(list.begin(), list.end(), [&](const Json& e) { return base::json::loosely_equal(e, value); });
}

uint64_t list_count(const Json& trash, std::string_view member) {
  auto it = trash.find(std::string(member));
  return it != trash.end() && it->is_array() ? it->size() : 0;
}

std::vector<std::string> first_names(std::vector<std::string> names) {
  if (names.size() > kMaxTrashNames) names.resize(kMaxTrashNames);
  return names;
}

Json names_json(const std::vector<std::string>& names) {
  Json out = Json::array();
  for (const auto& n : names) out.push_back(n);
  return out;
}

// Folds the given trash object into the existing one (see record_trash_operation).
void merge_trash(Json& doc, const Json& given, std::string_view kind, const std::vector<std::string>& names) {
  Json& trash = doc["trash"];
  for (const auto& [key, value] : given.items()) {
    // Only lists are merged; single values such as kind and page stay as the existing operation
    // has them.
    if (!value.is_array()) continue;
    if (key == "fragments") {
      auto existing = trash.find("fragments");
      Json fragments = existing != trash.end() && existing->is_array() ? *existing : Json::array();
      for (const auto& fragment : value) {
        Json copy = fragment;
        // The index is worked out against the list as grown so far, so a fragment also accounts
        // for those added before it in this same call. Fragments are not checked for duplicates,
        // unlike the other lists.
        if (!is_sorting_field(fragment) && copy.is_object()) copy["index"] = fragment_original_index(fragment, fragments);
        fragments.push_back(std::move(copy));
      }
      trash["fragments"] = std::move(fragments);
      continue;
    }
    if (!trash.contains(key)) trash[key] = Json::array();
    Json& list = trash[key];
    // An existing member that is not a list is left untouched.
    if (!list.is_array()) continue;
    for (const auto& element : value) {
      // Something already listed is not added again, so it does not raise the count in the label.
      if (!contains_loosely(list, element)) list.push_back(element);
    }
  }
  std::vector<std::string> merged_names;
  auto existing_names = trash.find("names");
  if (existing_names != trash.end() && existing_names->is_array()) {
    for (const auto& n : *existing_names) {
      if (n.is_string()) merged_names.push_back(n.get<std::string>());
    }
  }
  // Earlier names go first, so they are the ones that survive the cut to kMaxTrashNames.
  merged_names.insert(merged_names.end(), names.begin(), names.end());
  merged_names = first_names(std::move(merged_names));
  // This has to follow the merging of the lists, so that the count covers old and new entries
  // together; the names alone may have been cut.
  doc["label"] = operation_label(kind, merged_names, list_count(trash, trash_list_member(kind)));
  trash["names"] = names_json(merged_names);
}

Result<void> merge_into(ResearchDbConnection& db, const std::string& id, const std::string& text, const Json& given,
                        std::string_view kind, const std::vector<std::string>& names) {
  TRY_ASSIGN(Json doc, parse_doc(text));
  // If either side is not an object, or the stored document has no trash object, nothing is
  // merged, yet the document is still finalized and written back.
  if (doc.is_object() && given.is_object()) {
    auto trash = doc.find("trash");
    if (trash != doc.end() && trash->is_object()) merge_trash(doc, given, kind, names);
  }
  TRY_ASSIGN(std::string written, finalize_operation_text(doc));
  TRY_VOID(db.execute_cached("UPDATE operations SET doc = ?2 WHERE id = ?1", {id, written}));
  return base::Ok();
}

Result<void> insert_new(ResearchDbConnection& db, const Json& given, std::string_view kind,
                        const std::vector<std::string>& names, int64_t stamp, const std::optional<std::string>& step,
                        const std::optional<std::string>& agent) {
  std::vector<std::string> kept = first_names(names);
  Json trash = given;
  // The count comes from the whole list, not from the shortened names, and is taken before trash
  // is moved into the document.
  uint64_t count = trash.is_object() ? list_count(trash, trash_list_member(kind)) : 0;
  if (trash.is_object()) trash["names"] = names_json(kept);
  std::string id = new_id();
  Json doc = Json::object();
  doc["_id"] = id;
  doc["changedAt"] = stamp;
  doc["label"] = operation_label(kind, kept, count);
  doc["images"] = Json::array();
  doc["docs"] = Json::array();
  doc["trash"] = std::move(trash);
  doc["deletedAt"] = stamp;
  // An operation without a step can never be matched by the two lookups above, which compare the
  // step, so later calls do not merge into it.
  if (step) {
    doc["step"] = *step;
    doc["state"] = "done";
    doc["stackedAt"] = stamp;
  }
  if (agent) doc["agent"] = *agent;
  TRY_ASSIGN(std::string written, finalize_operation_text(doc));
  TRY_VOID(db.execute_cached("INSERT INTO operations (id, doc) VALUES (?1, ?2)", {id, written}));
  return base::Ok();
}

}  // namespace

// Names the member of the trash object whose length the label counts. Several kinds share one:
// "mapping" and "note" both use "values", and patents, papers and standards use "records", which
// also serves unknown kinds and the empty kind.
std::string_view trash_list_member(std::string_view kind) {
  struct KindList {
    std::string_view kind, member;
  };
  static constexpr KindList kLists[] = {
      {"page", "pages"},       {"chart", "charts"},   {"attribute", "attributes"}, {"product", "products"},
      {"mapping", "values"},   {"note", "values"},    {"patent", "records"},       {"paper", "records"},
      {"standard", "records"}, {"file", "keys"},      {"folder", "folders"},       {"database", "databases"},
  };
  for (const auto& entry : kLists) {
    if (entry.kind == kind) return entry.member;
  }
  return "records";
}

// Turns a position seen after earlier removals into the position before them, using recorded
// fragments of the same page and field. Take a, b, c, d with b removed at 1. Removing c, now also
// at 1, meets the recorded 1 and becomes 2. Removing d, again at 1, passes 1 and 2 and becomes 3.
int64_t fragment_original_index(const Json& fragment, const Json& recorded) {
  int64_t index = index_of(fragment);
  std::vector<int64_t> taken;
  for (const auto& other : recorded) {
    if (same_member(other, fragment, "page") && same_member(other, fragment, "field")) taken.push_back(index_of(other));
  }
  // The walk needs ascending order: with 2 before 1, index 1 would skip the 2, then rise to 2 and
  // stop there instead of reaching 3.
  std::sort(taken.begin(), taken.end());
  for (int64_t earlier : taken) {
    if (index >= earlier) ++index;
  }
  return index;
}

Result<int64_t> trash_deleted_at_for_step(ResearchDbConnection& db, std::string_view kind,
                                          const std::optional<std::string>& page, const std::optional<std::string>& step,
                                          int64_t fallback) {
  // Without a step there is no operation to share a stamp with.
  if (!step) return fallback;
  TRY_ASSIGN(sqlite::Statement statement, db.prepare_cached(kOpenStampSql));
  // Only an operation with no finalizingAt qualifies, so one already being finalized does not lend
  // its stamp. A failed query is an error, not the fallback.
  TRY_ASSIGN(auto found,
             statement.query_optional({*step, kind, page}, [](const sqlite::Row& row) { return row.int64(0); }));
  return found.value_or(fallback);
}

Result<void> record_trash_operation(ResearchDbConnection& db, const Json& trash, const std::vector<std::string>& names,
                                    int64_t stamp, const std::optional<std::string>& step,
                                    const std::optional<std::string>& agent) {
  // A missing or non-text kind becomes "", which is then used both in the search and for the
  // label.
  std::string kind = text_member(trash, "kind").value_or("");
  std::optional<std::string> page = text_member(trash, "page");
  if (step) {
    TRY_ASSIGN(sqlite::Statement statement, db.prepare_cached(kOpenOperationSql));
    TRY_ASSIGN(auto found, statement.query_optional(
                               {*step, kind, stamp, page},
                               [](const sqlite::Row& row) -> store::Result<std::pair<std::string, std::string>> {
                                 // Both columns are taken out as strings here, because merge_into
                                 // needs them after the row has been read.
                                 TRY_ASSIGN(std::string id, row.text(0));
                                 TRY_ASSIGN(std::string doc, row.text(1));
                                 return std::make_pair(std::move(id), std::move(doc));
                               }));
    // The merge takes no agent, so the operation keeps the one it was first recorded with.
    if (found) return merge_into(db, found->first, found->second, trash, kind, names);
  }
  return insert_new(db, trash, kind, names, stamp, step, agent);
}

}  // namespace store::localdb

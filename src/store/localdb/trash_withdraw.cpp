// Withdrawal of re-added records from their trash operations.
#include "store/localdb/trash_withdraw.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "store/localdb/json/doc_orderings.h"
#include "base/json/loosely_equal.h"
#include "base/json/number_conversions.h"
#include "store/localdb/documents.h"
#include "store/localdb/journal.h"
#include "store/localdb/json/equality.h"
#include "store/localdb/json/members.h"
#include "store/localdb/operation_capture.h"
#include "store/localdb/operation_label.h"
#include "store/localdb/trash.h"
#include "store/localdb/trash_reads.h"
#include "store/localdb/view_settings.h"

namespace store::localdb {
namespace {

// Oldest stamp first, with the id deciding between equal stamps, so operations are handled, and
// appended to the rewrites, in a repeatable order.
constexpr std::string_view kTrashOfKindSql =
    "SELECT id, doc FROM operations\n"
    "WHERE doc ->> '$.trash.kind' = ?1 AND doc ->> '$.deletedAt' IS NOT NULL\n"
    "ORDER BY doc ->> '$.deletedAt', id";

// A missing member, a member of another type and an object that is no object all read as the empty
// text, so callers can't tell these cases apart.
std::string text_or_empty(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool fragment_refers_to(const Json& fragment, const IdSet& hit) {
  const Json* entry = json::find_member(fragment, "entry");
  static const Json kNull;
  return entry_refers_to(hit, text_or_empty(fragment, "field"), entry ? *entry : kNull);
}

// Columns are matched by id alone, so a column whose other settings have changed since still
// counts as present. Entries of other fields are compared as whole values.
bool same_entry(std::string_view field, const Json& existing, const Json& entry) {
  if (field == "columns" || field == "mobileColumns") {
    return json::opt_values_equal(json::find_member(existing, "id"), json::find_member(entry, "id"));
  }
  return base::json::loosely_equal(existing, entry);
}

// Puts one fragment back into the settings; whether they changed.
bool restore_fragment(Json& settings, const Json& fragment) {
  std::string field = text_or_empty(fragment, "field");
  const Json* entry_ptr = json::find_member(fragment, "entry");
  Json entry = entry_ptr ? *entry_ptr : Json();
  if (field == "sorting" || field == "mobileSorting") {
    // Sorting is one value, not a list. It is put back only when the field is absent, so a sorting
    // chosen after the removal wins over the recorded one.
    if (settings.contains(field)) return false;
    settings[field] = std::move(entry);
    return true;
  }
  auto list = settings.find(field);
  if (list == settings.end() || !list->is_array()) return false;
  // An entry that was added again by hand is left where it stands; inserting the recorded one too
  // would show it twice.
  if (std::any_of(list->begin(), list->end(), [&](const Json& e) { return same_entry(field, e, entry); })) {
    return false;
  }
  const Json* index_ptr = json::find_member(fragment, "index");
  int64_t index = 0;
  if (index_ptr && index_ptr->is_number()) index = base::json::number_to_i64_saturating(*index_ptr);
  // The list may have shrunk or grown since, so the index is held between 0 and its size. With
  // three entries, index 7 appends at 3 and index -2 inserts at 0; a missing index also means 0.
  auto at = static_cast<std::ptrdiff_t>(std::clamp<int64_t>(index, 0, static_cast<int64_t>(list->size())));
  Json updated = *list;
  updated.insert(updated.begin() + at, std::move(entry));
  *list = std::move(updated);
  return true;
}

// Collects the distinct pages first, so each page is read once and written at most once, however
// many fragments it has.
Result<void> restore_fragments(ResearchDbConnection& db, const std::vector<Json>& fragments) {
  std::vector<std::string> pages;
  for (const auto& f : fragments) {
    std::string page = text_or_empty(f, "page");
    if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(std::move(page));
  }
  // Must begin before the first put_doc, because the pause is what keeps these page repairs out of
  // the undo operation.
  TRY_ASSIGN(TrackingPause pause, TrackingPause::begin(db));
  for (const auto& page_id : pages) {
    TRY_ASSIGN(std::optional<Json> page, get_doc(db, "pages", page_id));
    // A page that is gone or still in the trash keeps its settings untouched.
    if (!page || !page->is_object() || page->contains("deletedAt")) continue;
    auto settings = page->find("settings");
    if (settings == page->end() || !settings->is_object()) continue;
    std::vector<const Json*> mine;
    for (const auto& f : fragments) {
      const Json* p = json::find_member(f, "page");
      if (p && p->is_string() && p->get_ref<const std::string&>() == page_id) mine.push_back(&f);
    }
    // Indexes are positions in the full list, so lower ones go in first. With a (0) and b (1)
    // taken from [a, b, c, d], [c, d] becomes [a, c, d], then [a, b, c, d]; the reverse order
    // would end as [a, c, b, d].
    json::sort_stable(mine, [](const Json* a, const Json* b) { return json::compare_by_index(a, b); });
    Json updated = *settings;
    bool changed = false;
    // The call stands left of `||` on purpose: the other way round, the first change would
    // short-circuit and skip the remaining fragments.
    for (const Json* f : mine) changed = restore_fragment(updated, *f) || changed;
    if (!changed) continue;
    (*page)["settings"] = std::move(updated);
    TRY_VOID(put_doc(db, "pages", page_id, *page));
  }
  return pause.resume();
}

// Matches the operation's stamp exactly, so a record page trashed by a different removal stays in
// the trash. The returned ids are the pages that really lost their stamp, and withdraw_from
// strikes these from the operation.
Result<std::vector<std::string>> restore_pages(ResearchDbConnection& db, const std::vector<std::string>& records,
                                               const IdSet& hit, int64_t stamp) {
  std::vector<std::string> restored;
  for (const auto& record : records) {
    if (!hit.count(record)) continue;
    TRY_ASSIGN(std::vector<std::string> pages, record_pages(db, record));
    for (auto& page : pages) {
      TRY_ASSIGN(int64_t changed,
                 db.execute_cached("UPDATE pages SET doc = json_remove(doc, '$.deletedAt') WHERE id = ?1 AND doc ->> "
                                   "'$.deletedAt' = ?2",
                                   {page, stamp}));
      if (changed > 0) restored.push_back(std::move(page));
    }
  }
  return restored;
}

// Handles one operation: finds its wanted records, restores their pages, then their settings
// entries, and last shrinks or deletes the operation. An operation that lists none of the wanted
// records is left as it is.
Result<void> withdraw_from(ResearchDbConnection& db, std::string_view kind, const std::string& id,
                           const std::string& text, const IdSet& wanted, std::vector<TrashRewrite>* rewrites) {
  TRY_ASSIGN(Json doc, parse_doc(text));
  std::vector<std::string> records = trash_list(doc, "records");
  IdSet hit;
  for (const auto& r : records) {
    if (wanted.count(r)) hit.insert(r);
  }
  if (hit.empty()) return base::Ok();

  std::vector<std::string> restored;
  if (const Json* stamp = json::find_member(doc, "deletedAt")) {
    if (auto at = json_i64(*stamp)) {
      // Runs before restore_fragments, which skips pages that carry deletedAt; a record page
      // brought back here can then get its own entries back too.
      TRY_ASSIGN(restored, restore_pages(db, records, hit, *at));
    }
  }

  std::vector<Json> referring;
  Json others = Json::array();
  if (const Json* trash = json::find_member(doc, "trash")) {
    if (const Json* fragments = json::find_member(*trash, "fragments"); fragments && fragments->is_array()) {
      for (const auto& f : *fragments) {
        // Fragments that refer to a withdrawn record are put back now; the others stay with the
        // operation for the records that remain.
        if (fragment_refers_to(f, hit)) {
          referring.push_back(f);
        } else {
          others.push_back(f);
        }
      }
    }
  }
  if (!referring.empty()) TRY_VOID(restore_fragments(db, referring));

  std::vector<std::string> remaining;
  for (const auto& r : records) {
    if (!hit.count(r)) remaining.push_back(r);
  }
  if (remaining.empty()) {
    TRY_VOID(db.execute_cached("DELETE FROM operations WHERE id = ?1", {id}));
    if (rewrites) rewrites->push_back(TrashRewrite{id, text, std::nullopt});
    return base::Ok();
  }
  auto trash = doc.is_object() ? doc.find("trash") : doc.end();
  if (trash == doc.end() || !trash->is_object()) return base::Ok();
  auto pages = trash->find("pages");
  if (pages != trash->end() && pages->is_array()) {
    Json kept = Json::array();
    for (const auto& p : *pages) {
      // Pages that were not restored stay listed, because they still belong to this removal.
      bool gone = p.is_string() &&
                  std::find(restored.begin(), restored.end(), p.get_ref<const std::string&>()) != restored.end();
      if (!gone) kept.push_back(p);
    }
    *pages = std::move(kept);
  }
  std::vector<std::string> names(remaining.begin(),
                                 remaining.begin() + static_cast<std::ptrdiff_t>(std::min(remaining.size(), kMaxTrashNames)));
  (*trash)["records"] = json::texts_json(remaining);
  (*trash)["fragments"] = std::move(others);
  (*trash)["names"] = json::texts_json(names);
  // Set after the last use of `trash`: ordered_json keeps members in a vector, so adding one to
  // the document may move the others and invalidate that iterator. The label gets the full count,
  // so seven remaining records give five names and the count 7.
  doc["label"] = operation_label(kind, names, remaining.size());
  TRY_ASSIGN(std::string written, finalize_operation_text(doc));
  TRY_VOID(db.execute_cached("UPDATE operations SET doc = ?2 WHERE id = ?1", {id, written}));
  if (rewrites) rewrites->push_back(TrashRewrite{id, text, std::move(written)});
  return base::Ok();
}

}  // namespace

Result<void> withdraw_records_from_trash(ResearchDbConnection& db, std::string_view kind,
                                         const std::vector<std::string>& ids, std::vector<TrashRewrite>* rewrites) {
  if (ids.empty()) return base::Ok();
  IdSet wanted(ids.begin(), ids.end());
  using Row = std::pair<std::string, std::string>;
  TRY_ASSIGN(sqlite::Statement statement, db.prepare_cached(kTrashOfKindSql));
  // All rows are read into memory before the loop, because withdraw_from updates and deletes rows
  // of the very table this query walks.
  TRY_ASSIGN(std::vector<Row> operations,
             statement.query_all({kind}, [](const sqlite::Row& row) -> store::Result<Row> {
               TRY_ASSIGN(std::string id, row.text(0));
               TRY_ASSIGN(std::string doc, row.text(1));
               return Row(std::move(id), std::move(doc));
             }));
  for (const auto& [id, text] : operations) TRY_VOID(withdraw_from(db, kind, id, text, wanted, rewrites));
  return base::Ok();
}

}  // namespace store::localdb

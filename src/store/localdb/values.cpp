// Cell values, note cells and claim values.
#include "store/localdb/values.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "store/common/clock.h"
#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/localdb/json/equality.h"
#include "store/localdb/notes.h"
#include "store/localdb/query_docs.h"
#include "store/localdb/text/unicode_text.h"

namespace store::localdb {
namespace {

// doc.value.<key>, or null when any step is missing or not an object.
const Json* value_member(const Json& doc, const char* key) {
  if (!doc.is_object()) return nullptr;
  auto value = doc.find("value");
  if (value == doc.end() || !value->is_object()) return nullptr;
  auto member = value->find(key);
  // The pointer leads into the caller's document and holds only as long as that document lives
  // unchanged.
  return member == value->end() ? nullptr : &*member;
}

}  // namespace

// Only the absence of a row means an empty cell; a failing read must not lead to a
// second live cell being written beside the one that could not be read.
Result<std::optional<std::string>> find_cell_value_id(ResearchDbConnection& db, std::string_view record,
                                                      std::string_view attribute) {
  // Claim values share the record and attribute of a cell, so a row counts as the cell only when
  // its value has no claim. The table name is quoted because VALUES is an SQL keyword.
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare("SELECT id FROM \"values\" WHERE record = ?1 AND attribute = ?2 AND doc ->> '$.value.claim' "
                        "IS NULL AND doc ->> '$.deletedAt' IS NULL"));
  return statement.query_optional({record, attribute}, [](const sqlite::Row& row) { return row.text(0); });
}

// Reads the plain cell only. A note cell is known by a value.note equal to its own id and is left
// out; the IS NULL test is needed because comparing NULL with != yields NULL and would drop cells
// without a note.
Result<std::optional<ValueDoc>> query_cell_value_doc(ResearchDbConnection& db, std::string_view record,
                                                     std::string_view attribute) {
  TRY_ASSIGN(Json docs, query_docs(db,
                                   "SELECT doc FROM \"values\"\n"
                                   "WHERE record = ?1 AND attribute = ?2 AND doc ->> '$.value.claim' IS NULL AND doc "
                                   "->> '$.deletedAt' IS NULL\n"
                                   "AND (doc ->> '$.value.note' IS NULL OR doc ->> '$.value.note' != id)",
                                   {record, attribute}));
  if (docs.empty()) return std::optional<ValueDoc>();
  // Should several live cells match, the last one read is taken.
  return std::optional<ValueDoc>(docs.back());
}

// The counterpart of the filter in query_cell_value_doc: it counts only live cells whose
// value.note is their own id.
Result<bool> count_note_cells(ResearchDbConnection& db, std::string_view record, std::string_view attribute) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare("SELECT COUNT(*) FROM \"values\"\n"
                        "WHERE record = ?1 AND attribute = ?2 AND doc ->> '$.value.claim' IS NULL AND doc ->> "
                        "'$.deletedAt' IS NULL\n"
                        "AND doc ->> '$.value.note' = id"));
  TRY_ASSIGN(int64_t count, statement.query_row({record, attribute}, [](const sqlite::Row& row) { return row.int64(0); }));
  return count > 0;
}

// Fills only the members that identify the value. The caller adds value, search, sorting and
// updated_at before it stores the document.
ValueDoc new_value_doc(std::string_view id, int64_t now, std::string_view database, std::string_view org,
                       std::string_view record, std::string_view attribute) {
  Json doc = Json::object();
  doc["_id"] = id;
  doc["_creationTime"] = now;
  doc["database"] = database;
  doc["org"] = org;
  doc["record"] = record;
  doc["attribute"] = attribute;
  return doc;
}

Result<std::string> ensure_note_cell(ResearchDbConnection& db, std::string_view database, std::string_view org,
                                     std::string_view record, std::string_view attribute) {
  TRY_ASSIGN(std::optional<std::string> existing, find_cell_value_id(db, record, attribute));
  // Any live cell ends the search, whether it holds a note or a plain value, and comes back
  // unchanged. This keeps a repeated call from adding a second cell.
  if (existing) return std::move(*existing);
  int64_t now = now_unix_ms();
  std::string id = new_id();
  Json doc = new_value_doc(id, now, database, org, record, attribute);
  // The note refers to the cell's own id, which is the mark count_note_cells looks for and
  // query_cell_value_doc leaves out.
  doc["value"] = Json{{"note", id}, {"summary", ""}};
  doc["search"] = "";
  doc["sorting"] = "";
  doc["updated_at"] = now;
  TRY_ASSIGN(std::string text, doc_text(doc));
  TRY_VOID(db.execute_cached("INSERT INTO \"values\" (id, record, attribute, doc) VALUES (?1, ?2, ?3, ?4)",
                             {id, record, attribute, text}));
  // The note's content is stored under the same id as the cell, starting at version 1. The two
  // inserts belong together, so a failure here needs the caller to roll back the first.
  TRY_VOID(db.execute_cached("INSERT INTO snapshots (key, version, content) VALUES (?1, 1, ?2)", {id, kEmptyNoteDoc}));
  return id;
}

std::string note_summary(const Json& content) {
  std::string plain;
  note_plain_text(content, plain);
  std::string collapsed;
  collapsed.reserve(plain.size());
  for (char c : plain) {
    // Keeps the first newline of each run, so "a\n\n\nb" becomes "a\nb". Going byte by byte is
    // fine in UTF-8, where a newline byte never occurs inside a longer character.
    if (c == '\n' && !collapsed.empty() && collapsed.back() == '\n') continue;
    collapsed += c;
  }
  // Trimmed before it is cut, so leading blanks do not use up the limit. The cut counts Unicode
  // scalars, not bytes, and so cannot split a character.
  return first_scalars(trim_white_space(collapsed), kMaxNoteSummaryChars);
}

// Derives three members from one summary, which must stay in step: the shown summary, the search
// text and the lower-case sorting text. A missing document is an error; none is created here.
Result<void> refresh_note_summary(ResearchDbConnection& db, std::string_view value_id, const Json& content) {
  std::string summary = note_summary(content);
  TRY_ASSIGN(std::optional<Json> loaded, get_doc(db, "values", value_id));
  if (!loaded) return base::Err(StoreError::io(fmt::format("doc not found: values/{}", value_id)));
  Json doc = std::move(*loaded);
  if (!doc.is_object()) return base::Err(StoreError::io(fmt::format("doc is not an object: values/{}", value_id)));
  // Replaces the whole value object, so any member other than note and summary is lost.
  doc["value"] = Json{{"note", value_id}, {"summary", summary}};
  doc["search"] = summary;
  doc["sorting"] = to_lower_unicode(summary);
  doc["updated_at"] = now_unix_ms();
  return put_doc(db, "values", value_id, doc);
}

// An existing key is returned as it is, and the other arguments then have no effect. A new key
// takes dependsOn from the source, reduced to its integers: [3, "x", 2.5, -1] becomes [3, -1].
Json claim_key_object(std::optional<Json> existing, std::string_view kind, int64_t claim, const Json& source) {
  if (existing) return std::move(*existing);
  Json key = Json::object();
  key["kind"] = kind;
  key["claim"] = claim;
  if (source.is_object()) {
    auto depends = source.find("dependsOn");
    if (depends != source.end() && depends->is_array()) {
      Json kept = Json::array();
      for (const auto& element : *depends) {
        // Must come before the next test, which also accepts unsigned integers; a number above the
        // signed maximum would otherwise turn negative in get<int64_t>.
        if (element.is_number_unsigned() && element.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) continue;
        if (element.is_number_integer()) kept.push_back(element.get<int64_t>());
      }
      // When no integer is left, the member is omitted instead of being stored as an empty list.
      if (!kept.empty()) key["dependsOn"] = std::move(kept);
    }
  }
  return key;
}

// Follows the same rule as claim_key_object, with an existing key winning, but a new key never
// carries dependsOn.
Json claim_key_with_number(std::optional<Json> existing, std::string_view plan_kind, int64_t claim) {
  if (existing) return std::move(*existing);
  Json key = Json::object();
  key["kind"] = plan_kind;
  key["claim"] = claim;
  return key;
}

// Works as a filter: hands the document back when its value has a known kind and a numeric claim,
// otherwise nothing. An empty input passes through as empty, so a lookup result can be given
// directly.
std::optional<Json> doc_is_claim_value(std::optional<Json> doc) {
  if (!doc) return std::nullopt;
  const Json* kind = value_member(*doc, "kind");
  const Json* claim = value_member(*doc, "claim");
  // The type test has to precede get_ref, which throws when the member is not a string.
  if (!kind || !kind->is_string() || !is_mapping_target_kind(kind->get_ref<const std::string&>())) return std::nullopt;
  if (!claim || !claim->is_number()) return std::nullopt;
  return doc;
}

// Compares the candidate's top-level kind and claim with those under `value` in the document, and
// returns the candidate only when both agree. Other members, such as dependsOn, play no part.
std::optional<Json> value_matches_kind_and_claim(std::optional<Json> candidate, const Json& doc) {
  if (!candidate) return std::nullopt;
  auto member = [&](const char* key) -> const Json* {
    if (!candidate->is_object()) return nullptr;
    auto it = candidate->find(key);
    return it == candidate->end() ? nullptr : &*it;
  };
  if (!json::opt_values_equal(member("kind"), value_member(doc, "kind"))) return std::nullopt;
  if (!json::opt_values_equal(member("claim"), value_member(doc, "claim"))) return std::nullopt;
  return candidate;
}

// The match is exact and case-sensitive, so "Paper" is refused. A kind added here is at once
// accepted by doc_is_claim_value as well.
bool is_mapping_target_kind(std::string_view kind) {
  return kind == "paper" || kind == "patent" || kind == "product" || kind == "standard";
}

}  // namespace store::localdb

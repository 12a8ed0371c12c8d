// Legacy mapping claims plan.
#include "store/localdb/legacy_mapping_plan.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <unordered_set>

#include "store/localdb/documents.h"

namespace store::localdb {
namespace {

// Works out, by reads alone, how each old mapping row splits into one value per claim. Candidate
// rows are loaded and parsed into LegacyRow first; then each row gets a kind, the set of claims
// already stored separately, and a pass over its summaries entries. An entry either becomes a
// planned claim with the key of its note, or only adds its possible note keys to the stale list.
// Rows whose kind cannot be settled get no plan.
struct LegacyRow {
  std::string id, record, attribute;
  Json doc;
  // Comes from the query's lookup in products and supplies the kind "product" for rows that name
  // none themselves.
  bool attribute_is_product = false;
};

Result<std::vector<LegacyRow>> read_legacy_rows(ResearchDbConnection& db) {
  // A target without summaries is enough to be selected, and such a row can end up with a plan
  // that has no claims. A target that is JSON null also passes, since json_type returns the text
  // 'null' for it. The column order must match the indexes read below.
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare("SELECT id, record, attribute, doc, attribute IN (SELECT id FROM products) FROM \"values\"\n"
                        "WHERE doc ->> '$.claim' IS NULL\n"
                        "AND (json_type(doc, '$.value.summaries') = 'array' OR json_type(doc, '$.target') IS NOT NULL)"));
  return statement.query_all({}, [](const sqlite::Row& row) -> Result<LegacyRow> {
    LegacyRow out;
    TRY_ASSIGN(out.id, row.text(0));
    TRY_ASSIGN(out.record, row.text(1));
    TRY_ASSIGN(out.attribute, row.text(2));
    TRY_ASSIGN(std::string text, row.text(3));
    TRY_ASSIGN(out.doc, parse_doc(text));
    TRY_ASSIGN(out.attribute_is_product, row.boolean(4));
    return out;
  });
}

Result<std::unordered_set<int64_t>> existing_claims(ResearchDbConnection& db, const LegacyRow& row) {
  // Runs once for each row that has a kind, hence the cached statement. The IS NOT NULL filter
  // keeps rows without a claim away from the integer read.
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached("SELECT doc ->> '$.value.claim' FROM \"values\"\n"
                               "WHERE record = ?1 AND attribute = ?2 AND doc ->> '$.value.claim' IS NOT NULL"));
  TRY_ASSIGN(std::vector<int64_t> claims,
             statement.query_all({row.record, row.attribute}, [](const sqlite::Row& r) { return r.int64(0); }));
  return std::unordered_set<int64_t>(claims.begin(), claims.end());
}

Result<bool> note_exists(ResearchDbConnection& db, const std::string& key) {
  // Content in either table is enough: a key with deltas but no snapshot still counts as a note.
  TRY_ASSIGN(sqlite::Statement statement, db.prepare("SELECT EXISTS (SELECT 1 FROM snapshots WHERE key = ?1)\n"
                                                     "OR EXISTS (SELECT 1 FROM deltas WHERE key = ?1)"));
  return statement.query_row({key}, [](const sqlite::Row& row) { return row.boolean(0); });
}

std::optional<int64_t> entry_claim(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto claim = entry.find("claim");
  if (claim == entry.end() || !claim->is_number_integer()) return std::nullopt;
  // A larger unsigned value would wrap when read as signed, 9223372036854775808 becoming the
  // lowest negative number, so it counts as no claim.
  if (claim->is_number_unsigned() && claim->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return claim->get<int64_t>();
}

bool is_dropped(const Json& entry) {
  auto dropped = entry.find("dropped");
  if (dropped == entry.end()) return false;
  if (dropped->is_boolean()) return dropped->get<bool>();
  // A non-empty text marks the entry as dropped just as true does; "", null and numbers do not.
  return dropped->is_string() && !dropped->get_ref<const std::string&>().empty();
}

}  // namespace

Result<std::vector<LegacyMappingPlan>> plan_legacy_mapping_claims(ResearchDbConnection& db) {
  TRY_ASSIGN(std::vector<LegacyRow> rows, read_legacy_rows(db));
  std::vector<LegacyMappingPlan> plans;
  for (auto& row : rows) {
    const Json* summaries = nullptr;
    if (row.doc.is_object()) {
      auto value = row.doc.find("value");
      if (value != row.doc.end() && value->is_object()) {
        auto s = value->find("summaries");
        if (s != value->end() && s->is_array()) summaries = &*s;
      }
    }
    std::string kind;
    auto target = row.doc.is_object() ? row.doc.find("target") : row.doc.end();
    // A kind named by the target wins over the product fallback. The object test is repeated
    // because target is only an end iterator when the document is no object.
    if (row.doc.is_object() && target != row.doc.end() && target->is_object() && target->contains("kind") &&
        (*target)["kind"].is_string()) {
      kind = (*target)["kind"].get<std::string>();
    } else if (summaries && row.attribute_is_product) {
      kind = "product";
    } else {
      continue;
    }
    TRY_ASSIGN(std::unordered_set<int64_t> existing, existing_claims(db, row));
    LegacyMappingPlan plan;
    std::unordered_set<int64_t> planned_claims;
    if (summaries) {
      for (const auto& entry : *summaries) {
        auto claim = entry_claim(entry);
        if (!claim) continue;
        if (planned_claims.count(*claim)) continue;  // the first entry of a number wins
        // A note may be stored under either spelling. With attribute a1, record r1, id v1 and
        // claim 3 these are "a1:r1:3" and "v1:3". The order matters, as the search below takes the
        // first one that exists.
        std::string keys[2] = {fmt::format("{}:{}:{}", row.attribute, row.record, *claim),
                               fmt::format("{}:{}", row.id, *claim)};
        // No claim is planned for a dropped entry or for one that already has its own value, so
        // both spellings are listed as stale. The number is not added to planned_claims here.
        if (is_dropped(entry) || existing.count(*claim)) {
          plan.stale_keys.push_back(keys[0]);
          plan.stale_keys.push_back(keys[1]);
          continue;
        }
        std::optional<std::string> note_key;
        for (const auto& key : keys) {
          TRY_ASSIGN(bool exists, note_exists(db, key));
          if (exists) {
            note_key = key;
            break;
          }
        }
        for (const auto& key : keys) {
          // An empty optional differs from every string, so without a note both keys are stale. If
          // "a1:r1:3" holds the note, only "v1:3" is.
          if (key != note_key) plan.stale_keys.push_back(key);
        }
        planned_claims.insert(*claim);
        // The key may be moved only now, after the loop above has compared against it. The entry
        // is copied because the document it sits in goes into the plan whole.
        plan.claims.push_back({std::move(note_key), *claim, entry});
      }
    }
    // The row is moved from only after the entries are done: the keys are built from its id,
    // record and attribute, and summaries points into its document.
    plan.id = std::move(row.id);
    plan.record = std::move(row.record);
    plan.attribute = std::move(row.attribute);
    plan.kind = std::move(kind);
    plan.doc = std::move(row.doc);
    plans.push_back(std::move(plan));
  }
  return plans;
}

}  // namespace store::localdb

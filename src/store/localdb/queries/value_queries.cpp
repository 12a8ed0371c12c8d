// The value and claim-mapping queries: cell values and claim values of table
// "values", and the two reads that serve the upgrade of older mapping data.
#include <nlohmann/json.hpp>

#include "store/localdb/documents.h"
#include "store/localdb/legacy_mapping_plan.h"
#include "store/localdb/queries/query_params.h"
#include "store/localdb/query_docs.h"

namespace store::localdb::queries {
namespace {

// Serves reads of the "values" table, which holds two sorts of rows: those with a value.claim are
// mappings, and those without are plain cells. The single-row lookups and mappings_all leave out
// rows with a deletedAt, while the other lists return them too. The last two queries supply data
// for upgrading older mappings, and they also read note snapshots and deltas. The table name is
// quoted throughout because VALUES is an SQL keyword.
constexpr std::string_view kCellsOfRecord =
    "SELECT doc FROM \"values\" WHERE record = ?1 AND doc ->> '$.value.claim' IS NULL";

// Applies neither the claim test nor the deletedAt test, so cells, mappings and deleted rows come
// back together.
Result<Json> values_all(ResearchDbConnection& db, const Json&) { return query_docs(db, "SELECT doc FROM \"values\""); }

Result<Json> values_by_record(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string record, required_text(params, "record"));
  return query_docs(db, kCellsOfRecord, {record});
}

Result<Json> values_by_attribute(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string attribute, required_text(params, "attribute"));
  return query_docs(db, "SELECT doc FROM \"values\" WHERE attribute = ?1 AND doc ->> '$.value.claim' IS NULL",
                    {attribute});
}

// Reads all cells of the record and then keeps those whose attribute is in the list. The result
// follows the order of the query and not that of the list, and an empty or missing list gives an
// empty array.
Result<Json> values_by_record_attrs(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string record, required_text(params, "record"));
  std::vector<std::string> attributes = text_list(params, "attributes");
  TRY_ASSIGN(Json docs, query_docs(db, kCellsOfRecord, {record}));
  Json kept = Json::array();
  for (auto& doc : docs) {
    if (!doc.is_object()) continue;
    auto attribute = doc.find("attribute");
    // Documents without a textual attribute are passed over, so one odd row does not fail the
    // whole read.
    if (attribute == doc.end() || !attribute->is_string()) continue;
    const auto& name = attribute->get_ref<const std::string&>();
    if (std::find(attributes.begin(), attributes.end(), name) != attributes.end()) kept.push_back(std::move(doc));
  }
  return kept;
}

// Looks up by id alone, so it can return a cell or a mapping.
Result<Json> value_get(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string id, required_text(params, "value"));
  TRY_ASSIGN(std::optional<Json> doc, get_doc(db, "values", id));
  return doc_or_null(std::move(doc));
}

Result<Json> value_by_record_attr(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string record, required_text(params, "record"));
  TRY_ASSIGN(std::string attribute, required_text(params, "attribute"));
  TRY_ASSIGN(Json docs, query_docs(db,
                                   "SELECT doc FROM \"values\"\n"
                                   "WHERE record = ?1 AND attribute = ?2 AND doc ->> '$.value.claim' IS NULL AND doc "
                                   "->> '$.deletedAt' IS NULL",
                                   {record, attribute}));
  // If several rows match, the last one the query returned wins. There is no ORDER BY, so SQLite
  // does not promise which one that is.
  return last_doc(std::move(docs));
}

// Finds one mapping by record, attribute and claim number. The claim is required as an integer
// because ->> gives an SQL integer for a JSON integer, and the two then compare as numbers.
Result<Json> mapping_claim(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(int64_t claim, required_integer(params, "claim"));
  TRY_ASSIGN(std::string record, required_text(params, "record"));
  TRY_ASSIGN(std::string attribute, required_text(params, "attribute"));
  TRY_ASSIGN(Json docs, query_docs(db,
                                   "SELECT doc FROM \"values\"\n"
                                   "WHERE record = ?1 AND attribute = ?2 AND doc ->> '$.value.claim' = ?3 AND doc ->> "
                                   "'$.deletedAt' IS NULL",
                                   {record, attribute, claim}));
  return last_doc(std::move(docs));
}

// Claims stored as numbers sort by value, so claim 2 comes before claim 10. Rows with a deletedAt
// are included.
Result<Json> mapping_claims(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string record, required_text(params, "record"));
  TRY_ASSIGN(std::string attribute, required_text(params, "attribute"));
  return query_docs(db,
                    "SELECT doc FROM \"values\"\n"
                    "WHERE record = ?1 AND attribute = ?2 AND doc ->> '$.value.claim' IS NOT NULL\n"
                    "ORDER BY doc ->> '$.value.claim'",
                    {record, attribute});
}

// Sorting by attribute first keeps the claims of one attribute next to each other.
Result<Json> mappings_by_record(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string record, required_text(params, "record"));
  return query_docs(db,
                    "SELECT doc FROM \"values\"\n"
                    "WHERE record = ?1 AND doc ->> '$.value.claim' IS NOT NULL\n"
                    "ORDER BY attribute, doc ->> '$.value.claim'",
                    {record});
}

// The counterpart of mappings_by_record: the attribute is fixed and the rows are grouped by
// record.
Result<Json> mappings_by_attribute(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string attribute, required_text(params, "attribute"));
  return query_docs(db,
                    "SELECT doc FROM \"values\"\n"
                    "WHERE attribute = ?1 AND doc ->> '$.value.claim' IS NOT NULL\n"
                    "ORDER BY record, doc ->> '$.value.claim'",
                    {attribute});
}

// INDEXED BY makes SQLite refuse the statement when the index is missing or cannot serve the
// query, instead of falling back to a full scan. Dropping or renaming the index, or removing the
// claim condition, can therefore make this query fail. The ORDER BY restores row order, which
// differs from index order.
Result<Json> mappings_all(ResearchDbConnection& db, const Json&) {
  return query_docs(db,
                    "SELECT doc FROM \"values\" INDEXED BY by_record_and_attribute_and_value_claim\n"
                    "WHERE doc ->> '$.value.claim' IS NOT NULL AND doc ->> '$.deletedAt' IS NULL\n"
                    "ORDER BY rowid");
}

// The latest snapshot text of a note key as a JSON string, or null.
Result<Json> latest_snapshot_text(ResearchDbConnection& db, const std::string& key) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare("SELECT content FROM snapshots WHERE key = ?1 ORDER BY version DESC LIMIT 1"));
  TRY_ASSIGN(auto content, statement.query_optional({key}, [](const sqlite::Row& row) { return row.text(0); }));
  // The text is wrapped as a JSON string and not parsed. A snapshot with empty content gives "",
  // which stays distinct from the null of a key without snapshots.
  return content ? Json(std::move(*content)) : Json();
}

// Takes the planned rows and adds to each claim the latest text of its note, so the caller gets
// the old mapping data in one answer.
Result<Json> mapping_claims_legacy(ResearchDbConnection& db, const Json&) {
  TRY_ASSIGN(std::vector<LegacyMappingPlan> plan, plan_legacy_mapping_claims(db));
  Json out = Json::array();
  for (const auto& row : plan) {
    Json claims = Json::array();
    for (const auto& claim : row.claims) {
      // Declared inside the loop so that it starts as null for each claim. A claim without a note
      // key keeps that null.
      Json content;
      if (claim.note_key) {
        TRY_ASSIGN(content, latest_snapshot_text(db, *claim.note_key));
      }
      Json item = Json::object();
      item["claim"] = claim.claim;
      item["summary"] = claim.entry;
      item["content"] = std::move(content);
      claims.push_back(std::move(item));
    }
    Json item = Json::object();
    item["id"] = row.id;
    item["kind"] = row.kind;
    item["claims"] = std::move(claims);
    out.push_back(std::move(item));
  }
  return out;
}

// Gathers the stored snapshots and deltas that mention mappingRef, unless a database is already
// marked as upgraded.
Result<Json> mapping_ref_docs(ResearchDbConnection& db, const Json&) {
  // A stored 1 matches, and so does a stored true, since ->> turns JSON true into 1.
  TRY_ASSIGN(sqlite::Statement upgraded,
             db.prepare("SELECT COUNT(*) FROM databases WHERE doc ->> '$.metadata.mapping_target_kinds' = 1"));
  TRY_ASSIGN(int64_t done, upgraded.query_row({}, [](const sqlite::Row& row) { return row.int64(0); }));
  // Null says that the upgrade is already done. It differs from an object with two empty arrays,
  // which says that it is not marked as done but nothing mentions mappingRef.
  if (done > 0) return Json();
  Json snapshots = Json::array();
  // instr is a plain, case-sensitive substring test on the stored text. It can also match the word
  // inside ordinary content, so a returned row is a candidate and not proof of a reference.
  TRY_ASSIGN(sqlite::Statement snapshot_rows,
             db.prepare("SELECT key, version, content FROM snapshots WHERE instr(content, 'mappingRef') > 0"));
  TRY_VOID(snapshot_rows.for_each({}, [&](const sqlite::Row& row) -> Result<void> {
    Json item = Json::object();
    TRY_ASSIGN(item["key"], row.text(0));
    TRY_ASSIGN(item["version"], row.int64(1));
    TRY_ASSIGN(item["content"], row.text(2));
    snapshots.push_back(std::move(item));
    return base::Ok();
  }));
  Json deltas = Json::array();
  TRY_ASSIGN(sqlite::Statement delta_rows,
             db.prepare("SELECT key, version, steps FROM deltas WHERE instr(steps, 'mappingRef') > 0"));
  TRY_VOID(delta_rows.for_each({}, [&](const sqlite::Row& row) -> Result<void> {
    Json item = Json::object();
    TRY_ASSIGN(item["key"], row.text(0));
    TRY_ASSIGN(item["version"], row.int64(1));
    TRY_ASSIGN(std::string steps, row.text(2));
    // Steps are returned as parsed JSON, while snapshot content above stays text. Steps that fail
    // to parse end the whole query with an error.
    TRY_ASSIGN(item["steps"], parse_doc(steps));
    deltas.push_back(std::move(item));
    return base::Ok();
  }));
  Json out = Json::object();
  out["snapshots"] = std::move(snapshots);
  out["deltas"] = std::move(deltas);
  return out;
}

// Each entry must match the QueryFn signature, which is why functions that need no parameters
// still accept them.
constexpr NamedQuery kValueQueries[] = {
    {"values_all", values_all},
    {"values_by_record", values_by_record},
    {"values_by_attribute", values_by_attribute},
    {"values_by_record_attrs", values_by_record_attrs},
    {"value_get", value_get},
    {"value_by_record_attr", value_by_record_attr},
    {"mapping_claim", mapping_claim},
    {"mapping_claims", mapping_claims},
    {"mappings_by_record", mappings_by_record},
    {"mappings_by_attribute", mappings_by_attribute},
    {"mappings_all", mappings_all},
    {"mapping_claims_legacy", mapping_claims_legacy},
    {"mapping_ref_docs", mapping_ref_docs},
};

}  // namespace

// Hands out a view of the constant table without copying it.
std::span<const NamedQuery> value_queries() { return kValueQueries; }

}  // namespace store::localdb::queries

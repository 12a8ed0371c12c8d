// The two upgrades of databases written before claim-level mapping values:
// mapping_refs:rewrite stores note contents whose references the interface
// rewrote; mapping_claims:split turns each legacy mapping value into one value per
// claim and moves each claim's note to its new value.
#include <fmt/format.h>

#include "store/localdb/json/doc_predicates.h"
#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/localdb/legacy_mapping_plan.h"
#include "store/localdb/values.h"
#include "store/mutations/mutation_args.h"
#include "store/mutations/mutation_families.h"

namespace store::localdb {
namespace {

// Converts older mapping data in two separate steps. The rewrite stores note contents and steps
// that the caller has already converted, while the split plans the legacy rows and turns each into
// one value per claim, moving note content along by its key. Each step ends by setting its own
// flag in the database metadata, after its other writes have succeeded. Note content lives in
// these two tables under the same key, so moves and deletions must cover both.
constexpr std::array<std::string_view, 2> kNoteTables = {"snapshots", "deltas"};

Result<void> drop_note_content(ResearchDbConnection& db, std::string_view key) {
  for (auto table : kNoteTables) TRY_VOID(db.execute_cached(fmt::format("DELETE FROM {} WHERE key = ?1", table), {key}));
  return base::Ok();
}

Result<void> move_note_content(ResearchDbConnection& db, std::string_view from, std::string_view to) {
  for (auto table : kNoteTables) {
    // Rows already under the target key are cleared first, so the moved ones replace them and do
    // not mix or collide with them. The two keys must differ, or this would delete the very rows
    // that are to be moved.
    TRY_VOID(db.execute_cached(fmt::format("DELETE FROM {} WHERE key = ?1", table), {to}));
    TRY_VOID(db.execute_cached(fmt::format("UPDATE {} SET key = ?1 WHERE key = ?2", table), {to, from}));
  }
  return base::Ok();
}

// The first supplied candidate that matches the claim and kind wins. Without one the value is
// built from the kind and claim alone, so each claim gets a value even when the caller sent none.
Json claim_value(const Json* candidates, int64_t claim, std::string_view kind) {
  if (candidates && candidates->is_array()) {
    for (const auto& candidate : *candidates)
      if (const Json* found = match_claim_and_kind(claim, kind, candidate)) return *found;
  }
  return claim_key_with_number(std::nullopt, kind, claim);
}

// Members of the legacy document other than those erased or replaced here carry over to every
// part, so the new values keep, for example, the creation time of the old one.
Json split_doc(const Json& legacy, const std::string& id, Json value) {
  if (!legacy.is_object()) return legacy;
  Json doc = legacy;
  for (const char* member : {"target", "claim", "sorting", "search"}) doc.erase(member);
  doc["_id"] = id;
  doc["value"] = std::move(value);
  return doc;
}

Result<void> split_row(MutationContext& ctx, const LegacyMappingPlan& row, const Json* candidates) {
  std::vector<std::pair<std::string, Json>> split;
  for (const auto& claim : row.claims) {
    // The first claim keeps the row's id, so whatever refers to that id still finds a value. A row
    // with claims 1, 4 and 7 keeps its id for claim 1, and 4 and 7 get new ids.
    std::string id = split.empty() ? row.id : new_id();
    // Notes move before the stale keys are dropped below; the other way round, a note whose old
    // key is on the stale list would be deleted before it could move.
    if (claim.note_key) TRY_VOID(move_note_content(ctx.db, *claim.note_key, id));
    split.emplace_back(std::move(id), claim_value(candidates, claim.claim, row.kind));
  }
  for (const auto& key : row.stale_keys) TRY_VOID(drop_note_content(ctx.db, key));
  // A legacy row without claims has nothing to become and is deleted.
  if (split.empty()) {
    TRY_VOID(ctx.db.execute_cached("DELETE FROM \"values\" WHERE id = ?1", {row.id}));
    return base::Ok();
  }
  for (auto& [id, value] : split) {
    TRY_ASSIGN(std::string text, doc_text(split_doc(row.doc, id, std::move(value))));
    // The part that kept the id updates the existing row; the others have no row yet and are
    // inserted with the same record and attribute.
    if (id == row.id) {
      TRY_VOID(ctx.db.execute_cached("UPDATE \"values\" SET doc = ?2 WHERE id = ?1", {id, text}));
    } else {
      TRY_VOID(ctx.db.execute_cached("INSERT INTO \"values\" (id, record, attribute, doc) VALUES (?1, ?2, ?3, ?4)",
                                     {id, row.record, row.attribute, text}));
    }
  }
  return base::Ok();
}

}  // namespace

Result<void> mapping_refs_rewrite(MutationContext& ctx, const Json& args) {
  for (const auto& snapshot : array_arg(args, "snapshots")) {
    TRY_ASSIGN(std::string key, str_arg(snapshot, "key"));
    std::optional<int64_t> version = opt_i64_arg(snapshot, "version");
    TRY_ASSIGN(std::string content, str_arg(snapshot, "content"));
    // This changes an existing snapshot and never adds one; a key and version that match no row
    // are not reported as an error.
    TRY_VOID(ctx.db.execute_cached("UPDATE snapshots SET content = ?3 WHERE key = ?1 AND version = ?2",
                                   {key, version, content}));
  }
  for (const auto& delta : array_arg(args, "deltas")) {
    const Json* steps = arg_member(delta, "steps");
    // A delta without a list of steps is skipped, while a list that fails the check below ends the
    // call with an error.
    if (!steps || !steps->is_array()) continue;
    TRY_ASSIGN(std::string key, str_arg(delta, "key"));
    if (!is_step_list(*steps)) return base::Err(StoreError::io(std::string(kStepsNotStrings)));
    std::optional<int64_t> version = opt_i64_arg(delta, "version");
    TRY_ASSIGN(std::string text, doc_text(*steps));
    TRY_VOID(
        ctx.db.execute_cached("UPDATE deltas SET steps = ?3 WHERE key = ?1 AND version = ?2", {key, version, text}));
  }
  // json('true') stores a JSON boolean; a plain 'true' would be stored as a string.
  TRY_VOID(ctx.db.execute_cached(
      "UPDATE databases SET doc = json_set(doc, '$.metadata.mapping_target_kinds', json('true'))"));
  ctx.describe = true;
  return base::Ok();
}

Result<void> mapping_claims_split(MutationContext& ctx, const Json& args) {
  // The plan is complete before the first row changes, so values inserted by the split are not
  // planned in turn.
  TRY_ASSIGN(std::vector<LegacyMappingPlan> plan, plan_legacy_mapping_claims(ctx.db));
  const Json* values = arg_member(args, "values");
  for (const auto& row : plan) {
    // Candidates are looked up by the id of the legacy row; a row without any falls back to the
    // built values.
    const Json* candidates = values ? arg_member(*values, row.id) : nullptr;
    TRY_VOID(split_row(ctx, row, candidates));
  }
  TRY_VOID(ctx.db.execute_cached(
      "UPDATE databases SET doc = json_set(doc, '$.metadata.mapping_claim_values', json('true'))"));
  // The result counts the legacy rows handled, not the values they became.
  ctx.result = static_cast<int64_t>(plan.size());
  ctx.describe = true;
  return base::Ok();
}

}  // namespace store::localdb

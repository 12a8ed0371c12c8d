// The mappings family (claim charts): a mapping is a claim-level value of one record
// claim against one or more targets. upsert, value, score and remove to the trash.
#include <fmt/format.h>

#include "store/localdb/json/doc_predicates.h"
#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/localdb/json/members.h"
#include "store/localdb/shared_ops.h"
#include "store/localdb/trash.h"
#include "store/localdb/values.h"
#include "store/mutations/mutation_args.h"
#include "store/mutations/mutation_families.h"

namespace store::localdb {
namespace {

// Stores claim mappings as rows of the values table. Upsert finds the live value of a record,
// attribute and claim through this lookup, or creates one. Value and score load a row by id
// through mapping_doc, which refuses rows that are no mapping, change the document and write it
// back. Remove stamps the row as deleted and records a trash operation. The kind and claim inside
// the value identify the mapping, so the updates here check them before replacing a value.
Result<std::optional<std::string>> live_mapping_id(ResearchDbConnection& db, const std::string& record,
                                                   const std::string& attribute, int64_t claim) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached("SELECT id FROM \"values\" WHERE record = ?1 AND attribute = ?2 AND doc ->> "
                               "'$.value.claim' = ?3 AND doc ->> '$.deletedAt' IS NULL"));
  return statement.query_optional({record, attribute, claim}, [](const sqlite::Row& row) { return row.text(0); });
}

// An absent member is never the same as the expected value, so a value that lacks its kind or
// claim is refused.
bool same_json(const Json* a, const Json& b) { return a && json_values_identical(*a, b); }

StoreError wrong_value(std::string_view kind, const Json& claim) {
  return StoreError::io(fmt::format("value must be the {} mapping value of claim {}.", kind, claim.dump()));
}

// A missing row and a row that holds some other value give the same error, so callers get either a
// document with a usable kind and claim or a failure.
Result<Json> mapping_doc(ResearchDbConnection& db, const std::string& id) {
  TRY_ASSIGN(std::optional<Json> doc, get_doc(db, "values", id));
  std::optional<Json> mapping = doc_is_claim_value(std::move(doc));
  if (!mapping) return base::Err(StoreError::io(fmt::format("mapping row not found: {}", id)));
  return std::move(*mapping);
}

}  // namespace

Result<void> mappings_upsert(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string record, str_arg(args, "record"));
  TRY_ASSIGN(std::string attribute, str_arg(args, "attribute"));
  TRY_ASSIGN(int64_t claim, required_i64_arg(args, "claim"));
  TRY_ASSIGN(std::string kind, str_arg(args, "kind"));
  // The kind is checked before any lookup, so an unknown one fails even when the mapping already
  // exists.
  if (!is_mapping_target_kind(kind))
    return base::Err(StoreError::io(fmt::format("unknown mapping target kind: {}", kind)));
  std::optional<Json> value = opt_arg(args, "value");
  // A supplied value must repeat the kind and claim of the arguments: with claim 3, a value whose
  // claim is 4 is refused before anything is read or written.
  if (value && (!same_json(arg_member(*value, "kind"), Json(kind)) || !same_json(arg_member(*value, "claim"), Json(claim))))
    return base::Err(wrong_value(kind, Json(claim)));

  // The kind plays no part in the lookup; record, attribute and claim alone decide whether a row
  // is reused.
  TRY_ASSIGN(std::optional<std::string> found, live_mapping_id(ctx.db, record, attribute, claim));
  if (found) {
    // Without a value an existing mapping is left as it is and its id returned, so the call also
    // serves to find or create one.
    if (value) {
      TRY_ASSIGN(std::optional<Json> doc, get_doc(ctx.db, "values", *found));
      if (doc && doc->is_object()) {
        (*doc)["value"] = *value;
        (*doc)["updated_at"] = ctx.now;
        TRY_VOID(put_doc(ctx.db, "values", *found, *doc));
      }
    }
    ctx.result = *found;
    ctx.describe = true;
    return base::Ok();
  }
  std::string id = new_id();
  Json doc = new_document(ctx, id);
  doc["record"] = record;
  doc["attribute"] = attribute;
  // A supplied value is stored as it is. Otherwise one is built from the arguments: kind "patent",
  // claim 3 and dependsOn [1, 2] give an object with just these three members. The arguments are
  // passed whole because dependsOn is read from them.
  doc["value"] = claim_key_object(std::move(value), kind, claim, args);
  doc["updated_at"] = ctx.now;
  TRY_ASSIGN(std::string text, doc_text(doc));
  TRY_VOID(ctx.db.execute_cached("INSERT INTO \"values\" (id, record, attribute, doc) VALUES (?1, ?2, ?3, ?4)",
                                 {id, record, attribute, text}));
  ctx.result = id;
  ctx.describe = true;
  return base::Ok();
}

Result<void> mappings_value(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string id, str_arg(args, "id"));
  TRY_ASSIGN(Json doc, mapping_doc(ctx.db, id));
  std::optional<Json> value = opt_arg(args, "value");
  // The new value may change anything but the kind and claim. A different claim would make this
  // row answer the upsert lookup for another claim.
  if (!value || !value->is_object() || !value_matches_kind_and_claim(value, doc)) {
    const Json& current = doc["value"];
    const Json* claim = arg_member(current, "claim");
    // The message names the kind and claim the row holds, which are those the caller has to send.
    return base::Err(wrong_value(json::string_member_or(current, "kind", ""), claim ? *claim : Json(nullptr)));
  }
  // The value is replaced whole, not merged, so members the new one leaves out are gone.
  doc["value"] = std::move(*value);
  doc["updated_at"] = ctx.now;
  TRY_VOID(put_doc(ctx.db, "values", id, doc));
  ctx.describe = true;
  return base::Ok();
}

Result<void> mappings_score(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string id, str_arg(args, "id"));
  const Json* score = arg_member(args, "score");
  // The score is checked before the row is read, so a bad argument is reported ahead of a missing
  // row.
  if (!score || !score->is_number()) return base::Err(StoreError::io("missing number arg: score"));
  TRY_ASSIGN(Json doc, mapping_doc(ctx.db, id));
  // This refers into doc, so setting the score below changes the document that put_doc writes.
  Json& value = doc["value"];
  const Json* matched = arg_member(value, "matched");
  const Json* total = arg_member(value, "total");
  // A score is stored just for a value that has numeric matched and total members. For any other
  // mapping the call succeeds and leaves the row and its updated_at unchanged.
  if (matched && matched->is_number() && total && total->is_number()) {
    value["score"] = *score;
    doc["updated_at"] = ctx.now;
    TRY_VOID(put_doc(ctx.db, "values", id, doc));
  }
  ctx.describe = true;
  return base::Ok();
}

Result<void> mappings_remove(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string id, str_arg(args, "id"));
  TRY_ASSIGN(int64_t stamp, trash_deleted_at_for_step(ctx.db, "mapping", std::nullopt, ctx.step, ctx.now));
  TRY_ASSIGN(std::optional<Json> doc, get_doc(ctx.db, "values", id));
  // A repeated removal ends here, so it adds no second trash record.
  if (!doc || doc_has_deleted_at(doc)) return base::Ok();
  const Json* value = arg_member(*doc, "value");
  const Json* claim = value ? arg_member(*value, "claim") : nullptr;
  // Rows of the same table without a claim are not mappings and are left alone, without an error.
  // The kind is not looked at here, unlike in mapping_doc.
  if (!claim || claim->is_null()) return base::Ok();
  TRY_ASSIGN(bool stamped, stamp_doc_deleted(ctx.db, "values", id, stamp));
  (void)stamped;
  // The label is worked out from the document as read before the stamp, so it does not depend on
  // the deleted state.
  TRY_ASSIGN(std::string label, claim_value_label(ctx.db, *doc));
  Json trash = Json::object();
  trash["kind"] = "mapping";
  trash["values"] = Json::array({id});
  // The record gets the same stamp as the row, so both carry one deletion time.
  TRY_VOID(record_trash_operation(ctx.db, trash, {label}, stamp, ctx.step, ctx.agent));
  ctx.describe = true;
  return base::Ok();
}

}  // namespace store::localdb

// Note content: note cells (notes:insert), step batches with their server-side order
// (notes:submitSteps), snapshots (snapshots:submit and its aliases) and removal of a
// key's content (snapshots:remove).
#include <fmt/format.h>

#include "store/localdb/documents.h"
#include "store/localdb/notes.h"
#include "store/localdb/shared_ops.h"
#include "store/localdb/values.h"
#include "store/mutations/mutation_args.h"
#include "store/mutations/mutation_families.h"

namespace store::localdb {

Result<void> notes_insert(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string attribute, str_arg(args, "attribute"));
  TRY_ASSIGN(std::string record, str_arg(args, "record"));
  TRY_ASSIGN(std::optional<Json> attribute_doc, get_doc(ctx.db, "attributes", attribute));
  if (doc_has_deleted_at(attribute_doc))
    return base::Err(StoreError::io(fmt::format("Attribute {} not found.", attribute)));
  TRY_ASSIGN(std::optional<Json> product, get_doc(ctx.db, "products", record));
  if (doc_has_deleted_at(product)) return base::Err(StoreError::io(fmt::format("Product {} not found.", record)));
  if (!doc_type_is_note(attribute_doc))
    return base::Err(StoreError::io(fmt::format("attribute {} is not a note attribute", attribute)));
  TRY_ASSIGN(std::string id, ensure_note_cell(ctx.db, ctx.database_id, ctx.org, record, attribute));
  ctx.result = id;
  ctx.describe = true;
  return base::Ok();
}

Result<void> notes_submit_steps(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string key, str_arg(args, "id"));
  // Stored steps are read back as strings by every rebase; refusing other shapes
  // here keeps one bad client from making the note unreadable for all.
  if (auto given = opt_arg(args, "steps"); given && !is_step_list(*given))
    return base::Err(StoreError::io(std::string(kStepsNotStrings)));
  int64_t version = opt_i64_arg(args, "version").value_or(0);
  TRY_ASSIGN(int64_t head, note_head_version(ctx.db, key));
  if (head == version) {
    Json steps = opt_arg(args, "steps").value_or(Json::array());
    Json client_id = opt_arg(args, "clientId").value_or(Json(nullptr));
    TRY_ASSIGN(std::string client_text, doc_text(client_id));
    TRY_ASSIGN(std::string steps_text, doc_text(steps));
    // An empty batch moves the head nowhere; stored, it would take the version's
    // slot and the next real batch at this head would hit the unique key.
    if (!steps.empty())
      TRY_VOID(ctx.db.execute_cached("INSERT INTO deltas (key, version, clientId, steps) VALUES (?1, ?2, ?3, ?4)",
                                     {key, version, client_text, steps_text}));
    ctx.result = Json{{"status", "synced"}};
    ctx.describe = true;
    return base::Ok();
  }
  // The client is not at the head: it gets the steps it lacks to rebase on, and the
  // call ends here without an operation or an event.
  TRY_ASSIGN(NoteSteps missing, read_note_deltas(ctx.db, key, version));
  ctx.ends_early = true;
  ctx.result = Json{{"status", "needs-rebase"}, {"steps", missing.steps}, {"clientIds", missing.client_ids}};
  return base::Ok();
}

Result<void> snapshots_submit(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string key, str_arg(args, "id"));
  int64_t version = opt_i64_arg(args, "version").value_or(1);
  TRY_ASSIGN(std::string content, str_arg(args, "content"));
  TRY_VOID(ctx.db.execute_cached(
      "INSERT INTO snapshots (key, version, content) VALUES (?1, ?2, ?3)\n"
      "                 ON CONFLICT(key, version) DO UPDATE SET content = excluded.content",
      {key, version, content}));
  TRY_VOID(ctx.db.execute_cached("DELETE FROM deltas WHERE key = ?1 AND version < ?2", {key, version}));
  ctx.describe = true;
  TRY_ASSIGN(std::optional<Json> value, get_doc(ctx.db, "values", key));
  if (!value) return base::Ok();
  const Json* inner = arg_member(*value, "value");
  const Json* note = inner ? arg_member(*inner, "note") : nullptr;
  if (!note || !note->is_string() || note->get_ref<const std::string&>() != key) return base::Ok();
  TRY_ASSIGN(Json parsed, parse_doc(content));
  TRY_VOID(refresh_note_summary(ctx.db, key, parsed));
  ctx.result = Json{{"values", true}};
  return base::Ok();
}

Result<void> snapshots_remove(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string key, str_arg(args, "id"));
  TRY_VOID(ctx.db.execute_cached("DELETE FROM snapshots WHERE key = ?1", {key}));
  TRY_VOID(ctx.db.execute_cached("DELETE FROM deltas WHERE key = ?1", {key}));
  ctx.describe = true;
  return base::Ok();
}

}  // namespace store::localdb

// The attributes family (user-defined fields): insert, update, and remove to the
// trash with the view-settings entries that named the attribute.
#include "store/localdb/doc_updates.h"
#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/localdb/json/members.h"
#include "store/localdb/shared_ops.h"
#include "store/localdb/text/unicode_text.h"
#include "store/localdb/trash.h"
#include "store/localdb/view_settings.h"
#include "store/mutations/mutation_args.h"
#include "store/mutations/mutation_families.h"

namespace store::localdb {

// Creates, changes and trashes attributes. Insert writes a full document with its row, and update
// passes just the given members on to the store. Remove stamps the document as deleted, strips the
// attribute from the page settings and records both as one trash operation. That order matters,
// since the record holds the fragments the stripping returns.
Result<void> attributes_insert(MutationContext& ctx, const Json& args) {
  std::string id = new_id();
  std::optional<std::string> object = opt_string_arg(args, "object");
  TRY_ASSIGN(std::string raw_name, str_arg(args, "name"));
  // The name is stored without surrounding white space.
  std::string name = trim_white_space(raw_name);
  TRY_ASSIGN(std::string type, str_arg(args, "type"));
  Json doc = new_document(ctx, id);
  // The object is kept in the document and in a column of its own; an attribute without one has
  // null in the document.
  doc["object"] = object ? Json(*object) : Json(nullptr);
  doc["name"] = name;
  doc["type"] = type;
  doc["config"] = opt_arg(args, "config").value_or(Json(nullptr));
  doc["updated_at"] = ctx.now;
  TRY_ASSIGN(std::string text, doc_text(doc));
  TRY_VOID(ctx.db.execute_cached("INSERT INTO attributes (id, object, doc) VALUES (?1, ?2, ?3)", {id, object, text}));
  ctx.result = id;
  ctx.describe = true;
  return base::Ok();
}

Result<void> attributes_update(MutationContext& ctx, const Json& args) {
  AttributeUpdate update;
  update.name = opt_string_arg(args, "name");
  update.config = opt_arg(args, "config");
  TRY_ASSIGN(std::string attribute, str_arg(args, "attribute"));
  TRY_VOID(update_attribute(ctx.db, attribute, update));
  ctx.describe = true;
  return base::Ok();
}

Result<void> attributes_remove(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string attribute, str_arg(args, "attribute"));
  // One stamp serves both the document and the trash record, so the two carry the same deletion
  // time.
  TRY_ASSIGN(int64_t stamp, trash_deleted_at_for_step(ctx.db, "attribute", std::nullopt, ctx.step, ctx.now));
  TRY_ASSIGN(std::optional<Json> doc, get_doc(ctx.db, "attributes", attribute));
  // A missing or already trashed attribute is a success that changes nothing and leaves
  // ctx.describe alone.
  if (!doc || doc_has_deleted_at(doc)) return base::Ok();
  TRY_ASSIGN(bool changed, stamp_doc_deleted(ctx.db, "attributes", attribute, stamp));
  if (!changed) return base::Ok();
  // The pages are cleaned after the stamp has taken effect, so no view loses entries for an
  // attribute that was not trashed. With false the fragments come back uncapped and in page order.
  TRY_ASSIGN(std::vector<ViewFragment> fragments, prune_view_settings(ctx.db, IdSet{attribute}, false));
  Json trash = Json::object();
  trash["kind"] = "attribute";
  trash["attributes"] = Json::array({attribute});
  trash["fragments"] = Json(fragments);
  // The label is the name from the document as read before the stamp, or empty when it has none.
  TRY_VOID(record_trash_operation(ctx.db, trash, {json::string_member_or(*doc, "name", "")}, stamp, ctx.step,
                                  ctx.agent));
  ctx.describe = true;
  return base::Ok();
}

}  // namespace store::localdb

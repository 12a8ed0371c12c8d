// The products family: insert, rename (with the product's record pages), update of
// its cells, and removal to the trash with its record pages and view entries.
#include <fmt/format.h>

#include "store/localdb/cell_update.h"
#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/localdb/json/members.h"
#include "store/localdb/doc_updates.h"
#include "store/localdb/shared_ops.h"
#include "store/localdb/trash.h"
#include "store/localdb/trash_reads.h"
#include "store/localdb/view_settings.h"
#include "store/mutations/mutation_args.h"
#include "store/mutations/mutation_families.h"

namespace store::localdb {
namespace {

// Writes product rows and their cells, and moves products to the trash. Both removal entry points
// come here: one stamp is chosen for the batch, live products are stamped with it, then their
// record pages, and view entries naming them are pruned. The page ids and pruned fragments go into
// one trash operation, whose id becomes ctx.result. That operation has to be recorded before its
// id can be looked up.
Result<void> remove_products(MutationContext& ctx, const std::vector<std::string>& ids, bool many) {
  TRY_ASSIGN(int64_t stamp, trash_deleted_at_for_step(ctx.db, "product", std::nullopt, ctx.step, ctx.now));
  std::vector<std::string> removed;
  std::vector<std::string> labels;
  for (const auto& id : ids) {
    TRY_ASSIGN(std::optional<Json> doc, get_doc(ctx.db, "products", id));
    // Skips unknown and already trashed ids. Since the row is read again for each id, a product
    // listed twice is removed and labeled once.
    if (!doc || doc_has_deleted_at(doc)) continue;
    TRY_ASSIGN(bool changed, stamp_doc_deleted(ctx.db, "products", id, stamp));
    if (!changed) continue;
    removed.push_back(id);
    labels.push_back(json::string_member_or(*doc, "name", ""));
  }
  // With nothing newly removed there is no event and no operation, and ctx.result stays as it was.
  if (removed.empty()) return base::Ok();
  TRY_ASSIGN(std::vector<std::string> pages, remove_record_pages(ctx.db, removed, stamp));
  TRY_ASSIGN(std::vector<ViewFragment> fragments,
             prune_view_settings(ctx.db, IdSet(removed.begin(), removed.end()), false));
  // The batch form writes its own event, counting real removals: three ids with one already
  // trashed give "2 product(s) deleted". The single form leaves the wording to the describe step.
  if (many) {
    auto count = static_cast<int64_t>(removed.size());
    push_event_draft(ctx.pending_events,
                     new_event_draft("delete_product", "data", fmt::format("{} product(s) deleted", count), "database",
                                     "", Json{{"count", count}}));
  } else {
    ctx.describe = true;
  }
  Json trash = Json::object();
  trash["kind"] = "product";
  trash["products"] = removed;
  trash["pages"] = pages;
  trash["fragments"] = Json(fragments);
  TRY_VOID(record_trash_operation(ctx.db, trash, labels, stamp, ctx.step, ctx.agent));
  // Found by kind and stamp, the two values the operation was just recorded with.
  TRY_ASSIGN(std::string operation, recorded_trash_operation_id(ctx, "product", stamp));
  ctx.result = std::move(operation);
  return base::Ok();
}

}  // namespace

Result<void> products_insert(MutationContext& ctx, const Json& args) {
  std::string id = new_id();
  Json doc = new_document(ctx, id);
  // A missing name is stored as an explicit null, so the document has a name member either way.
  doc["name"] = opt_arg(args, "name").value_or(Json(nullptr));
  TRY_ASSIGN(std::string text, doc_text(doc));
  TRY_VOID(ctx.db.execute_cached("INSERT INTO products (id, doc) VALUES (?1, ?2)", {id, text}));
  ctx.result = id;
  ctx.describe = true;
  return base::Ok();
}

Result<void> products_rename(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string name, str_arg(args, "name"));
  TRY_ASSIGN(std::string product, str_arg(args, "product"));
  TRY_VOID(rename_product(ctx.db, product, name));
  // Record pages repeat the product's name, so they are renamed with it. They are found by page
  // type and settings.record, with no test for deletedAt, so trashed pages get the new name too.
  // Matching no page is not an error.
  TRY_VOID(ctx.db.execute_cached(
      "UPDATE pages SET doc = json_set(doc, '$.name', ?1, '$.updated_at', ?2) WHERE doc ->> '$.type' = 'record' AND doc "
      "->> '$.settings.record' = ?3",
      {name, ctx.now, product}));
  ctx.describe = true;
  return base::Ok();
}

Result<void> products_update(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string product, str_arg(args, "product"));
  for (const auto& entry : array_arg(args, "values")) {
    std::optional<std::string> attribute = opt_string_arg(entry, "attribute");
    // An entry without an attribute is skipped, and the remaining cells are still written.
    if (!attribute) continue;
    // Notes dropped by any of these writes gather in ctx.dropped_notes, so record_dropped_notes
    // can put them into one operation.
    TRY_VOID(set_cell_value(ctx.db, ctx.database_id, ctx.org, product, *attribute, opt_arg(entry, "value"),
                            ctx.dropped_notes));
  }
  ctx.describe = true;
  return base::Ok();
}

Result<void> products_remove(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string product, str_arg(args, "product"));
  return remove_products(ctx, {product}, false);
}

// Uses the batch form even for a single id, so the event carries a count.
Result<void> products_remove_many(MutationContext& ctx, const Json& args) {
  return remove_products(ctx, string_list_arg(args, "products"), true);
}

}  // namespace store::localdb

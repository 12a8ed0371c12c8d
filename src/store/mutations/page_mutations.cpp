// The pages family: insert (with the order fix-up of unordered pages and an optional
// first chart), move, rename, update (view settings cleaned of trashed ids),
// customize and remove (to the trash, or for good).
#include <vector>

#include "store/localdb/doc_updates.h"
#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/localdb/journal.h"
#include "store/localdb/json/members.h"
#include "store/localdb/notes.h"
#include "store/localdb/query_docs.h"
#include "store/localdb/shared_ops.h"
#include "store/localdb/trash.h"
#include "store/localdb/trash_reads.h"
#include "store/localdb/view_settings.h"
#include "store/mutations/mutation_args.h"
#include "store/mutations/mutation_families.h"
#include "store/research/new_database.h"

namespace store::localdb {
namespace {

// Creates, changes and removes page documents for the dispatcher, which passes the arguments and a
// shared context. Insertion first repairs missing page orders, then writes the page, and only then
// its empty note content or first chart. Updating a table page filters the new settings against
// the ids now in the trash. Removal either cascades at once or stamps the page and records a trash
// operation that operations_finalize can purge later. Successful changes set ctx.describe, and
// insertion also returns the new page id in ctx.result.
constexpr std::string_view kAppsRefused =
    "Apps run in the Vantrelo cloud, so a conversation stored on this device can't create, read or change one.";

// Gives every page without a numeric order one after the page before it, with the
// journal paused: the fix-up is not the user's change and is not undone with it.
// Returns the largest order, trashed pages included.
Result<int64_t> order_unordered_pages(ResearchDbConnection& db) {
  TRY_ASSIGN(Json listed, query_docs(db, "SELECT doc FROM pages"));
  std::vector<Json> pages;
  if (listed.is_array()) pages.assign(listed.begin(), listed.end());
  // The sort decides which page counts as the one before, so it has to come before the numbering.
  sort_docs(pages);
  TRY_ASSIGN(TrackingPause pause, TrackingPause::begin(db));
  int64_t running = 0;
  for (const auto& page : pages) {
    // An existing order is kept and becomes the new base. With a spacing of S, the orders 10,
    // none, none become 10, 10+S and 10+2S.
    if (auto order = json::get_order_number(page)) {
      running = *order;
      continue;
    }
    running += kOrderSpacing;
    const Json* id = arg_member(page, "_id");
    if (id && id->is_string()) TRY_VOID(set_page_order(db, id->get<std::string>(), running));
  }
  // Resumed before returning, so the page insertion that follows is journaled and can be undone.
  TRY_VOID(pause.resume());
  return running;
}

// Writes the first chart of a page that was just inserted, which is why its order is simply one
// spacing. The page id goes both into the document and into the page column. Registering the
// colors is the last step, and its failure fails the insertion.
Result<void> insert_page_chart(MutationContext& ctx, const std::string& page_id, const Json& config) {
  std::string id = new_id();
  Json chart = Json::object();
  chart["_id"] = id;
  chart["_creationTime"] = ctx.now;
  chart["page"] = page_id;
  chart["database"] = ctx.database_id;
  chart["org"] = ctx.org;
  chart["config"] = config;
  chart["order"] = kOrderSpacing;
  chart["updated_at"] = ctx.now;
  TRY_ASSIGN(std::string text, doc_text(chart));
  TRY_VOID(ctx.db.execute_cached("INSERT INTO charts (id, page, doc) VALUES (?1, ?2, ?3)", {id, page_id, text}));
  return register_chart_colors(ctx, config);
}

// Every attribute, product and record id in the trash.
Result<IdSet> trashed_ids(ResearchDbConnection& db) {
  IdSet ids;
  // Attributes and products are listed by table name, while the records below are listed by their
  // singular kind. All of them end in one set, so the settings cleaner needs a single lookup per
  // id.
  for (const char* table : {"attributes", "products"}) {
    TRY_ASSIGN(std::vector<std::string> listed, trashed_doc_ids(db, table));
    ids.insert(listed.begin(), listed.end());
  }
  for (const char* kind : {"patent", "paper", "standard"}) {
    TRY_ASSIGN(std::vector<std::string> listed, trashed_record_ids_joined(db, kind));
    ids.insert(listed.begin(), listed.end());
  }
  return ids;
}

}  // namespace

Result<void> pages_insert(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string type, str_arg(args, "type"));
  // Refused before the order fix-up, so a rejected app page leaves the database untouched.
  if (type == "app") return base::Err(StoreError::io(std::string(kAppsRefused)));
  // Must run before the new page is written. It gives the largest order in use, or 0 when there
  // are no pages, and the new page then goes one spacing after it.
  TRY_ASSIGN(int64_t last_order, order_unordered_pages(ctx.db));

  std::optional<std::string> object = opt_string_arg(args, "object");
  TRY_ASSIGN(std::string name, str_arg(args, "name"));
  std::optional<Json> settings = opt_arg(args, "settings");
  std::string id = new_id();
  Json page = new_document(ctx, id);
  page["name"] = name;
  page["type"] = type;
  // The object argument matters only when no settings were supplied, as it then selects the
  // defaults.
  page["settings"] = settings ? std::move(*settings)
                              : default_page_settings(object ? std::optional<std::string_view>(*object) : std::nullopt);
  page["order"] = last_order + kOrderSpacing;
  page["updated_at"] = ctx.now;
  TRY_ASSIGN(std::string text, doc_text(page));
  TRY_VOID(ctx.db.execute_cached("INSERT INTO pages (id, doc) VALUES (?1, ?2)", {id, text}));
  // A note page starts with an empty document as version 1, stored under the page id, so its
  // content has a first snapshot to build on.
  if (type == "note") {
    TRY_VOID(ctx.db.execute_cached("INSERT INTO snapshots (key, version, content) VALUES (?1, 1, ?2)",
                                   {id, kEmptyNoteDoc}));
  }
  // Comes after the page row, since the chart refers to the page by id.
  if (auto chart = opt_non_null_arg(args, "chart")) TRY_VOID(insert_page_chart(ctx, id, *chart));
  ctx.result = id;
  ctx.describe = true;
  return base::Ok();
}

// Order and group are independent, so a call can change either one or both. What is left out stays
// at the default of PageMove.
Result<void> pages_move(MutationContext& ctx, const Json& args) {
  PageMove move;
  move.order = opt_non_null_arg(args, "order");
  // A group that is blank after trimming takes the page out of its group: "  " removes it, while "
  // Drafts " sets "Drafts". The kind is chosen before the text is moved, because a moved-from
  // string can't be tested reliably.
  if (auto group = json::opt_trimmed_string(arg_member(args, "group"))) {
    move.group.kind = group->empty() ? GroupChange::Kind::Remove : GroupChange::Kind::Set;
    move.group.text = std::move(*group);
  }
  TRY_ASSIGN(std::string page, str_arg(args, "page"));
  TRY_VOID(move_page(ctx.db, page, move));
  ctx.describe = true;
  return base::Ok();
}

Result<void> pages_rename(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string name, str_arg(args, "name"));
  TRY_ASSIGN(std::string page, str_arg(args, "page"));
  TRY_VOID(rename_page(ctx.db, page, name));
  ctx.describe = true;
  return base::Ok();
}

Result<void> pages_update(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string page, str_arg(args, "page"));
  std::optional<Json> settings = opt_arg(args, "settings");
  if (settings && settings->is_object()) {
    TRY_ASSIGN(std::optional<Json> doc, get_doc(ctx.db, "pages", page));
    // Only table pages have settings that are cleaned here. Other pages get the settings as given,
    // and the trash isn't read for them.
    if (doc_type_is_table(doc)) {
      TRY_ASSIGN(IdSet trashed, trashed_ids(ctx.db));
      // Replaces the supplied settings before they are stored, so a view sent by a client that
      // still names a trashed column or record doesn't bring that id back.
      settings = clean_view_settings_of(settings, page, trashed);
    }
  }
  TRY_VOID(set_page_settings(ctx.db, page, settings));
  ctx.describe = true;
  return base::Ok();
}

Result<void> pages_customize(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string page, str_arg(args, "page"));
  TRY_VOID(set_page_icon(ctx.db, page, opt_non_null_arg(args, "icon")));
  ctx.describe = true;
  return base::Ok();
}

Result<void> pages_remove(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string page, str_arg(args, "page"));
  const Json* permanent = arg_member(args, "permanent");
  // Only the boolean true deletes for good. A missing member, the number 1 or the text "true" all
  // lead to the trash.
  if (permanent && permanent->is_boolean() && permanent->get<bool>()) {
    TRY_VOID(delete_page_cascade(ctx.db, page));
    ctx.describe = true;
    return base::Ok();
  }
  TRY_ASSIGN(int64_t stamp, trash_deleted_at_for_step(ctx.db, "page", std::nullopt, ctx.step, ctx.now));
  TRY_ASSIGN(std::optional<Json> doc, get_doc(ctx.db, "pages", page));
  // A page that is missing or already in the trash is left as it is, keeping its first stamp, and
  // no second operation is recorded. This path leaves ctx.describe unset.
  if (!doc || doc_has_deleted_at(doc)) return base::Ok();
  TRY_ASSIGN(bool changed, stamp_doc_deleted(ctx.db, "pages", page, stamp));
  if (!changed) return base::Ok();
  Json trash = Json::object();
  trash["kind"] = "page";
  trash["pages"] = Json::array({page});
  // Takes the same stamp as the page, so the operation's deletedAt and the page's agree when the
  // trash is purged.
  TRY_VOID(record_trash_operation(ctx.db, trash, {json::string_member_or(*doc, "name", "")}, stamp, ctx.step,
                                  ctx.agent));
  ctx.describe = true;
  return base::Ok();
}

}  // namespace store::localdb

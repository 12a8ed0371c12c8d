// The charts family of dashboards: insert, update, move, resize and remove to the
// trash (a dashboard keeps at least one chart), and the registration of the list
// attributes a chart colours by in the database's coloured list.
#include <fmt/format.h>

#include "store/localdb/doc_updates.h"
#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/localdb/json/equality.h"
#include "store/localdb/json/members.h"
#include "store/localdb/shared_ops.h"
#include "store/localdb/trash.h"
#include "store/localdb/view_settings.h"
#include "store/mutations/mutation_args.h"
#include "store/mutations/mutation_families.h"

namespace store::localdb {
namespace {

// Handles the charts of dashboard pages and keeps the database's coloured list in step with the
// attributes they use. Insert and update store a config and then hand it to register_chart_colors,
// which adds the list attributes not yet there. Move and resize pass their values on to the store.
// Remove makes its checks first, then stamps the chart and records the trash operation under a
// label taken from the chart's title, or this text when it has none.
constexpr std::string_view kUntitledChart = "Untitled chart";

}  // namespace

// The list just grows here: with a and b listed and a chart that uses b and c, only c is appended.
// An attribute the chart no longer uses is not taken out.
Result<void> register_chart_colors(MutationContext& ctx, const Json& config) {
  TRY_ASSIGN(std::optional<Json> database, get_doc(ctx.db, "databases", ctx.database_id));
  std::optional<Json> listed = colored_attributes(database);
  std::vector<Json> current;
  // A database without a coloured array counts as having an empty one.
  if (listed) current.assign(listed->begin(), listed->end());
  std::vector<Json> added;
  for (const auto& attribute : chart_list_attributes(config)) {
    Json value(attribute);
    if (!json::slice_contains_value(current, value) && !json::slice_contains_value(added, value))
      added.push_back(std::move(value));
  }
  // With nothing new to add the database document is not written.
  if (added.empty()) return base::Ok();
  return append_colored_attributes(ctx.db, ctx.database_id, current, added);
}

Result<void> charts_insert(MutationContext& ctx, const Json& args) {
  std::string id = new_id();
  TRY_ASSIGN(std::string page, str_arg(args, "page"));
  TRY_ASSIGN(int64_t max_order, query_max_chart_order(ctx.db, page));
  Json chart = Json::object();
  chart["_id"] = id;
  chart["_creationTime"] = ctx.now;
  chart["page"] = page;
  chart["database"] = ctx.database_id;
  chart["org"] = ctx.org;
  // A chart inserted without a config gets an empty object, from which no attributes are
  // registered.
  chart["config"] = opt_arg(args, "config").value_or(Json::object());
  chart["width"] = opt_arg(args, "width").value_or(Json(nullptr));
  chart["height"] = opt_arg(args, "height").value_or(Json(nullptr));
  // The new chart goes one spacing beyond the highest order found for the page, so it lands at the
  // end.
  chart["order"] = max_order + kOrderSpacing;
  chart["updated_at"] = ctx.now;
  TRY_ASSIGN(std::string text, doc_text(chart));
  TRY_VOID(ctx.db.execute_cached("INSERT INTO charts (id, page, doc) VALUES (?1, ?2, ?3)", {id, page, text}));
  // The chart row is written first; a failure here makes the whole call return an error even
  // though the insert itself succeeded.
  TRY_VOID(register_chart_colors(ctx, chart["config"]));
  ctx.result = id;
  ctx.describe = true;
  return base::Ok();
}

Result<void> charts_update(MutationContext& ctx, const Json& args) {
  Json config = opt_arg(args, "config").value_or(Json::object());
  TRY_ASSIGN(std::string chart, str_arg(args, "chart"));
  // The new config replaces the old one before its attributes are registered, and a missing config
  // argument stands for an empty object.
  TRY_VOID(set_chart_config(ctx.db, chart, config));
  TRY_VOID(register_chart_colors(ctx, config));
  ctx.describe = true;
  return base::Ok();
}

Result<void> charts_move(MutationContext& ctx, const Json& args) {
  std::optional<Json> order = opt_non_null_arg(args, "order");
  TRY_ASSIGN(std::string chart, str_arg(args, "chart"));
  TRY_VOID(set_chart_order(ctx.db, chart, order));
  ctx.describe = true;
  return base::Ok();
}

Result<void> charts_resize(MutationContext& ctx, const Json& args) {
  // A null width or height is treated like one that was not passed.
  ChartSize size{opt_non_null_arg(args, "width"), opt_non_null_arg(args, "height")};
  TRY_ASSIGN(std::string chart, str_arg(args, "chart"));
  TRY_VOID(resize_chart(ctx.db, chart, size));
  ctx.describe = true;
  return base::Ok();
}

Result<void> charts_remove(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string chart, str_arg(args, "chart"));
  TRY_ASSIGN(std::optional<Json> doc, get_doc(ctx.db, "charts", chart));
  // Removing a chart that is missing or already in the trash succeeds without doing anything, so
  // the errors below concern live charts.
  if (!doc || doc_has_deleted_at(doc)) return base::Ok();
  std::string page = json::string_member_or(*doc, "page", "");
  TRY_ASSIGN(std::optional<Json> page_doc, get_doc(ctx.db, "pages", page));
  // A live chart whose page is missing or in the trash is refused with an error rather than
  // skipped.
  if (!page_doc || doc_has_deleted_at(page_doc))
    return base::Err(StoreError::io(fmt::format("Chart {} does not exist.", chart)));
  TRY_ASSIGN(int64_t live, count_live_charts_of_page(ctx.db, page));
  // The chart itself is still counted here, as it has not been stamped yet: with two live charts
  // the removal goes ahead and leaves one, with one it is refused. Moving the stamp above the
  // count would shift this limit.
  if (live <= 1) return base::Err(StoreError::io("A dashboard must have at least one chart."));
  // The page goes along with the kind when the stamp is chosen, whereas attributes and mappings
  // pass no parent.
  TRY_ASSIGN(int64_t stamp, trash_deleted_at_for_step(ctx.db, "chart", page, ctx.step, ctx.now));
  TRY_ASSIGN(bool stamped, stamp_doc_deleted(ctx.db, "charts", chart, stamp));
  (void)stamped;
  std::string label(kUntitledChart);
  if (const Json* config = arg_member(*doc, "config")) {
    // A config without a title, or with an empty one, keeps the default label.
    std::string title = json::string_member_or(*config, "title", "");
    if (!title.empty()) label = std::move(title);
  }
  Json trash = Json::object();
  trash["kind"] = "chart";
  trash["page"] = page;
  trash["charts"] = Json::array({chart});
  TRY_VOID(record_trash_operation(ctx.db, trash, {label}, stamp, ctx.step, ctx.agent));
  ctx.describe = true;
  return base::Ok();
}

}  // namespace store::localdb

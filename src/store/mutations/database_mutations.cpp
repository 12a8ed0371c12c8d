// databases:rename, databases:customize and events:import. The registry's row of the
// database follows the renames and customisations once the research database has
// committed (the dispatcher applies the touches).
#include "store/localdb/doc_updates.h"
#include "store/localdb/documents.h"
#include "store/localdb/events.h"
#include "store/common/new_id.h"
#include "store/localdb/json/members.h"
#include "store/mutations/mutation_args.h"
#include "store/mutations/mutation_families.h"

namespace store::localdb {

// Applies changes to the database document and imports events. Rename and customize first write to
// the research database and then queue a registry touch in ctx, so a failed write queues none.
// Import works on the events table alone and queues nothing.
Result<void> databases_rename(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string name, str_arg(args, "name"));
  TRY_VOID(set_database_name(ctx.db, ctx.database_id, name));
  // The touch carries the new name; customize queues one without a name.
  ctx.registry_touches.push_back(RegistryTouch{name});
  ctx.describe = true;
  return base::Ok();
}

Result<void> databases_customize(MutationContext& ctx, const Json& args) {
  DatabaseCustomization change;
  change.icon = opt_non_null_arg(args, "icon");
  change.colored = array_arg(args, "colored");
  TRY_VOID(customize_database(ctx.db, ctx.database_id, change));
  ctx.registry_touches.push_back(RegistryTouch{});
  return base::Ok();
}

Result<void> events_import(MutationContext& ctx, const Json& args) {
  const Json* replace = arg_member(args, "replace");
  // Nothing but a JSON true empties the table; a string or a number does not. The delete must come
  // before the loop, or it would wipe the events just imported.
  if (replace && replace->is_boolean() && replace->get<bool>()) TRY_VOID(ctx.db.execute_cached("DELETE FROM events"));
  for (const auto& element : array_arg(args, "events")) {
    // Elements that are not objects are skipped without failing the import.
    if (!element.is_object()) continue;
    Json event = element;
    const Json* id = arg_member(event, "id");
    // A missing, non-string or empty id is replaced on the copy, so the arguments stay unchanged.
    if (!id || !id->is_string() || id->get_ref<const std::string&>().empty()) event["id"] = new_id();
    TRY_VOID(insert_event(ctx.db, event));
  }
  return base::Ok();
}

}  // namespace store::localdb

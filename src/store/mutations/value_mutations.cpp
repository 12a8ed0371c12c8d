// values:update: one cell of a record. The cell writer does the work; note cells it
// clears are left in the context for the dispatcher's note trash entry.
#include "store/localdb/cell_update.h"
#include "store/localdb/documents.h"
#include "store/mutations/mutation_args.h"
#include "store/mutations/mutation_families.h"

namespace store::localdb {

Result<void> values_update(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string record, str_arg(args, "record"));
  TRY_ASSIGN(std::string attribute, str_arg(args, "attribute"));
  TRY_VOID(set_cell_value(ctx.db, ctx.database_id, ctx.org, record, attribute, opt_arg(args, "value"),
                          ctx.dropped_notes));
  ctx.describe = true;
  return base::Ok();
}

}  // namespace store::localdb

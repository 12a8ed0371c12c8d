// The named-mutation dispatcher of a research database: one mutation in one
// transaction, journaled for undo when it carries a step, with its event-log entries,
// and with the registry's row of the database kept in step after the commit.
#pragma once

#include <string_view>

#include "store/mutations/mutation_context.h"

namespace store::localdb {

// The mutation's JSON result. Every failure before the commit leaves the database as
// it was. Registry upkeep after the commit is logged when it fails, never reported:
// the mutation happened, and a retry would repeat it.
Result<Json> run_mutation(ResearchDbConnection& db, sqlite::Connection& registry, std::string_view database_id,
                          std::string_view name, const Json& args, const MutationOptions& options);

}  // namespace store::localdb

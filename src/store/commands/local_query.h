// The body of `local_query`: one named read query on a research database.
#pragma once

#include <string_view>

#include "store/commands/app_commands.h"

namespace store::commands {

// Runs the query under the research-database runner (id check, registry check,
// first-use open); the answer or the store error unchanged. Sends no change event.
JsonResult local_query(state::StoreState& state, std::string_view db, std::string_view name, const Json& params);

}  // namespace store::commands

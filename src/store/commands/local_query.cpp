// The local_query body.
#include "store/commands/local_query.h"

#include "store/localdb/run_query.h"

namespace store::commands {

// Borrows the research database for the length of one named query and passes the result or error
// straight back.
JsonResult local_query(state::StoreState& state, std::string_view db, std::string_view name, const Json& params) {
  return state.with_database(db, [&](state::Connection& connection) { return localdb::run_query(connection, name, params); });
}

}  // namespace store::commands

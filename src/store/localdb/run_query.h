// The named-query dispatcher: the fifty read queries that the interface and the
// named mutations run on a research database by name. No query writes.
#pragma once

#include <string_view>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

// Runs the query of that name (byte for byte) with those parameters; an unknown name
// is the io error "unknown local query: {}" and reads nothing. Parameters that are
// not an object count as all absent.
Result<Json> run_query(ResearchDbConnection& db, std::string_view name, const Json& params);

// Every query name, in family order.
std::vector<std::string_view> query_names();

}  // namespace store::localdb

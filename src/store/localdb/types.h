// Names every part of the research database module shares: its connection, its
// result type and the in-memory form of stored documents.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/common/store_result.h"
#include "store/sqlite/connection.h"

namespace store::localdb {

// The open, migrated connection of one research database, with its statement cache
// and its temporary journal tables (open_database installs them).
using ResearchDbConnection = sqlite::Connection;

// Documents keep their members in insertion order in memory; they are written sorted
// (base::json::to_sorted_string).
using Json = nlohmann::ordered_json;

}  // namespace store::localdb

// The reader of document lists: column 0 of every row of a statement, parsed as JSON.
#pragma once

#include <span>
#include <string_view>

#include "store/localdb/types.h"

namespace store::localdb {

// Through the statement cache; the parameter count must match before any row is read.
Result<Json> query_docs(ResearchDbConnection& db, std::string_view sql, std::span<const sqlite::Param> params);
Result<Json> query_docs(ResearchDbConnection& db, std::string_view sql, sqlite::Params params = {});

}  // namespace store::localdb

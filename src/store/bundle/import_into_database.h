// Writing a read research archive into a new, empty, migrated research database, in
// one transaction with foreign keys checked at commit; then the database document's
// counts and export versions are reset and every export table is marked for rebuild.
#pragma once

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/bundle/research_file.h"
#include "store/common/store_result.h"
#include "store/sqlite/connection.h"

namespace store::bundle {

// Leaves the connection without an open transaction whatever happens: on failure
// nothing of the archive remains.
Result<void> import_into_database(sqlite::Connection& connection, const ResearchFile& file);

}  // namespace store::bundle

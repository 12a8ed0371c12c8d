// What the store state needs of the research database module: how a research database
// file is opened (created when missing, migrated to the current schema, prepared for
// mutations) and how the creation event of a new database is written.
//
// research_database_seam() gives the program's implementation; tests of the store state
// may pass their own.
#pragma once

#include <filesystem>
#include <functional>

#include "store/common/store_result.h"
#include "store/research/new_database.h"
#include "store/sqlite/connection.h"

namespace store::state {

struct ResearchDatabaseSeam {
  std::function<Result<sqlite::Connection>(const std::filesystem::path&)> open_database;
  localdb::CreationEventWriter write_creation_event;
};

ResearchDatabaseSeam research_database_seam();

}  // namespace store::state

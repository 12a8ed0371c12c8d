// What the store state needs of the research database module: how a research database
// file is opened (created when missing, migrated to the current schema, prepared for
// mutations) and how the creation event of a new database is written.
//
// research_database_seam() gives the program's implementation. Until the research
// database schema is part of the build, it is a stand-in that creates only the three
// tables a new database's first documents need (databases, pages, events) and leaves
// user_version at 0; replace its body with store::localdb::open_database and the
// events writer once they exist.
#pragma once

#include <filesystem>
#include <functional>

#include "store/research/new_database.h"
#include "store/sqlite/connection.h"

namespace store::state {

struct ResearchDatabaseSeam {
  std::function<base::Result<sqlite::Connection, StoreError>(const std::filesystem::path&)> open_database;
  localdb::CreationEventWriter write_creation_event;
};

ResearchDatabaseSeam research_database_seam();

}  // namespace store::state

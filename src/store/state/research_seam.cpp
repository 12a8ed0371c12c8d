// The program's research database opening and creation event: the research database
// module's own.
#include "store/state/research_seam.h"

#include "store/localdb/events.h"
#include "store/localdb/open_database.h"

namespace store::state {

ResearchDatabaseSeam research_database_seam() {
  return {
      [](const std::filesystem::path& path) { return localdb::open_database(path); },
      [](sqlite::Connection& db, std::string_view database_id, std::string_view org, int64_t now) {
        return localdb::write_creation_event(db, database_id, org, now);
      },
  };
}

}  // namespace store::state

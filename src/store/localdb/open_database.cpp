// Research database opening.
#include "store/localdb/open_database.h"

#include "store/localdb/journal.h"
#include "store/localdb/migrations.h"

namespace store::localdb {

// Chains migration, journal set-up and the patent requeue on one connection, in that order because
// the update needs the patents table in place.
Result<ResearchDbConnection> open_database(const std::filesystem::path& path) {
  TRY_ASSIGN(ResearchDbConnection db, schema::open(path, migrations()));
  TRY_VOID(install_journal(db));
  TRY_VOID(db.execute("UPDATE patents SET corpus = 'pending' WHERE corpus = 'unreadable'"));
  return db;
}

}  // namespace store::localdb

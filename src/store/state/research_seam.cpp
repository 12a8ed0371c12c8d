// Stand-in research database opening and creation event, until the research database
// module supplies store::localdb::open_database and its events writer.
#include "store/state/research_seam.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

#include "store/common/new_id.h"
#include "store/research/canonical_text.h"
#include "store/sqlite/schema_open.h"

namespace store::state {
namespace {

// STAND-IN: the tables of a new database's first documents, without a schema version.
constexpr std::string_view kStandInTables = R"sql(
CREATE TABLE IF NOT EXISTS databases (id TEXT PRIMARY KEY, doc TEXT NOT NULL) STRICT;
CREATE TABLE IF NOT EXISTS pages (id TEXT PRIMARY KEY, doc TEXT NOT NULL) STRICT;
CREATE TABLE IF NOT EXISTS events (id TEXT PRIMARY KEY, created_at TEXT NOT NULL, doc TEXT NOT NULL) STRICT;
)sql";

base::Result<sqlite::Connection, StoreError> stand_in_open(const std::filesystem::path& path) {
  TRY_ASSIGN(auto db, schema::open(path, {}));
  TRY_VOID(db.execute_batch(kStandInTables));
  return db;
}

std::string utc_millis_text(int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms % 1000);
}

// STAND-IN: the events document of the creation, keys as the events writer orders them.
base::Result<void, StoreError> stand_in_creation_event(sqlite::Connection& db, std::string_view database_id,
                                                       std::string_view org, int64_t now) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["id"] = localdb::new_id();
  doc["created_at"] = utc_millis_text(now);
  doc["action"] = "create_database";
  doc["category"] = "database";
  doc["actor_id"] = "";
  doc["actor_email"] = "";
  doc["org"] = org;
  doc["scope_type"] = "database";
  doc["scope_id"] = database_id;
  doc["resource_type"] = "database";
  doc["resource_id"] = database_id;
  doc["description"] = "Research database created";
  doc["metadata"] = "{}";
  doc["ip_address"] = "";
  doc["user_agent"] = "";
  doc["request_id"] = "";
  TRY_ASSIGN(std::string text, research::canonical_text(doc));
  TRY_VOID(db.execute("INSERT OR REPLACE INTO events (id, created_at, doc) VALUES (?1, ?2, ?3)",
                      {doc["id"].get_ref<const std::string&>(), doc["created_at"].get_ref<const std::string&>(),
                       text}));
  return base::Ok();
}

}  // namespace

ResearchDatabaseSeam research_database_seam() { return {stand_in_open, stand_in_creation_event}; }

}  // namespace store::state

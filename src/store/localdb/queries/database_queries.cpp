// The database, page, chart, attribute, agent and event queries.
#include <nlohmann/json.hpp>

#include <algorithm>

#include "store/localdb/documents.h"
#include "store/localdb/json/members.h"
#include "store/localdb/queries/query_params.h"
#include "store/localdb/query_docs.h"

namespace store::localdb::queries {
namespace {

// Answers named read queries, each with one SELECT or one document look-up whose result is
// returned as JSON. The table at the end pairs names with functions, and database_queries hands it
// out as a span. The functions share one signature, so those without parameters leave that
// argument unnamed. Required parameters are read first, and a failure there returns before the
// database is used; optional ones fall back to a default or to another statement.
constexpr int64_t kDefaultHistoryLimit = 30;
constexpr int64_t kMaxHistoryLimit = 100;

Result<Json> database_get(ResearchDbConnection& db, const Json&) {
  TRY_ASSIGN(Json docs, query_docs(db, "SELECT doc FROM databases LIMIT 1"));
  // LIMIT 1 leaves at most one document in the array, so the last one is the only one.
  return last_doc(std::move(docs));
}

Result<Json> page_get(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string id, required_text(params, "page"));
  TRY_ASSIGN(std::optional<Json> doc, get_doc(db, "pages", id));
  return doc_or_null(std::move(doc));
}

Result<Json> pages_by_db(ResearchDbConnection& db, const Json&) {
  // IS NULL sorts 0 before 1, so pages with an order come first, in rising order, and pages
  // without one follow. Within equal orders the latest updated_at comes first.
  return query_docs(db,
                    "SELECT doc FROM pages ORDER BY doc ->> '$.order' IS NULL, doc ->> '$.order', doc ->> "
                    "'$.updated_at' DESC");
}

Result<Json> charts_all(ResearchDbConnection& db, const Json&) { return query_docs(db, "SELECT doc FROM charts"); }

Result<Json> charts_by_page(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string page, required_text(params, "page"));
  return query_docs(db, "SELECT doc FROM charts WHERE page = ?1", {page});
}

Result<Json> attributes_by_db(ResearchDbConnection& db, const Json&) {
  return query_docs(db, "SELECT doc FROM attributes");
}

Result<Json> attributes_by_db_object(ResearchDbConnection& db, const Json& params) {
  // Rows with a NULL object come back either way, and naming an object adds its own rows. The
  // explicit IS NULL is needed because = does not match NULL in SQL.
  if (auto object = optional_text(params, "object")) {
    return query_docs(db, "SELECT doc FROM attributes WHERE object = ?1 OR object IS NULL", {*object});
  }
  return query_docs(db, "SELECT doc FROM attributes WHERE object IS NULL");
}

Result<Json> agent_ids(ResearchDbConnection& db, const Json&) {
  // json_object wraps the plain id column into a small document, the form in which query_docs
  // reads its rows.
  return query_docs(db, "SELECT json_object('_id', id) FROM agents");
}

Result<Json> agent_context(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string id, required_text(params, "agent"));
  TRY_ASSIGN(std::optional<Json> doc, get_doc(db, "agents", id));
  if (!doc) return Json();
  // The test comes first because at throws on a missing path. The null given instead is removed by
  // drop_null_members at the end, so the result holds only members the agent has.
  auto copy = [&](const Json::json_pointer& pointer) -> Json {
    return doc->contains(pointer) ? doc->at(pointer) : Json();
  };
  Json context = Json::object();
  context["database"] = copy(Json::json_pointer("/context/database"));
  context["skills"] = copy(Json::json_pointer("/skills"));
  context["seed"] = copy(Json::json_pointer("/seed"));
  context["parent"] = copy(Json::json_pointer("/parent"));
  return json::drop_null_members(std::move(context));
}

Result<Json> agent_messages(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string agent, required_text(params, "agent"));
  return query_docs(db, "SELECT doc FROM messages WHERE agent = ?1 ORDER BY seq", {agent});
}

Result<Json> agents_history(ResearchDbConnection& db, const Json& params) {
  // A limit of 0 becomes 1 and 500 becomes 100. The lower bound matters because SQLite takes a
  // negative LIMIT as no limit at all.
  int64_t limit =
      std::clamp<int64_t>(optional_integer(params, "limit").value_or(kDefaultHistoryLimit), 1, kMaxHistoryLimit);
  // Lists only agents without a parent that have a title, and picks out a few members instead of
  // returning whole agent documents.
  return query_docs(db,
                    "SELECT json_object('_id', id, 'title', doc ->> '$.title',                  'status', doc ->> "
                    "'$.status', 'lastMessageAt', lastMessageAt,                  'seed', doc ->> '$.seed', "
                    "'_creationTime', doc ->> '$._creationTime',                  'order', doc ->> '$.order') FROM "
                    "agents                  WHERE parent IS NULL AND doc ->> '$.title' IS NOT NULL                  "
                    "ORDER BY lastMessageAt DESC LIMIT ?1",
                    {limit});
}

Result<Json> events_by_db(ResearchDbConnection& db, const Json&) {
  return query_docs(db, "SELECT doc FROM events ORDER BY created_at ASC");
}

constexpr NamedQuery kDatabaseQueries[] = {
    {"database_get", database_get},
    {"page_get", page_get},
    {"pages_by_db", pages_by_db},
    {"charts_all", charts_all},
    {"charts_by_page", charts_by_page},
    {"attributes_by_db", attributes_by_db},
    {"attributes_by_db_object", attributes_by_db_object},
    {"agent_ids", agent_ids},
    {"agent_context", agent_context},
    {"agent_messages", agent_messages},
    {"agents_history", agents_history},
    {"events_by_db", events_by_db},
};

}  // namespace

// The array has static storage, so the span stays valid for the life of the program.
std::span<const NamedQuery> database_queries() { return kDatabaseQueries; }

}  // namespace store::localdb::queries

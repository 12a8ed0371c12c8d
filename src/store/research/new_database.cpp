// First documents of a new research database.
#include "store/research/new_database.h"

#include <array>

#include "store/common/clock.h"
#include "store/common/new_id.h"
#include "store/research/canonical_text.h"
#include "store/sqlite/transaction.h"

namespace store::localdb {
namespace {

using nlohmann::ordered_json;

// The first page of a new database, after the pages the interface creates itself.
constexpr int64_t kFirstPageOrder = 1024;

// Builds the JSON documents of a new research database and stores them as its first rows.
// init_research_database takes one timestamp, has each document built and turned into canonical
// text, then inserts both and calls the event writer inside one transaction. Page settings draw
// their columns from the object kind; an absent or unmatched kind gets the patent columns.
std::vector<std::string_view> page_columns(std::optional<std::string_view> kind) {
  if (kind == "paper") return {"title", "authors", "publication_date"};
  if (kind == "standard") return {"title", "organization", "status"};
  if (kind == "product") return {"websites"};
  return {"title", "status", "claims"};
}

ordered_json database_document(std::string_view id, std::string_view name, std::string_view org,
                               int64_t now) {
  ordered_json access = ordered_json::object();
  access["group"] = "org";
  access["permission"] = "full-access";
  // A braced list of pairs with string keys becomes a JSON object here, not an array.
  ordered_json counts = {{"patent", 0}, {"product", 0}, {"paper", 0}, {"standard", 0}};
  ordered_json versions = {{"patent", 0}, {"paper", 0}, {"standard", 0}};
  ordered_json metadata = ordered_json::object();
  metadata["local"] = true;
  metadata["counts"] = counts;
  metadata["export_versions"] = versions;
  // The order of these assignments does not reach the stored text, because canonical_text sorts
  // the keys: "_creationTime" lands before "_id".
  ordered_json doc = ordered_json::object();
  doc["_id"] = id;
  doc["_creationTime"] = now;
  doc["org"] = org;
  doc["name"] = name;
  doc["settings"] = ordered_json::object();
  doc["access"] = ordered_json::array({access});
  doc["updated_at"] = now;
  doc["metadata"] = metadata;
  return doc;
}

ordered_json page_document(std::string_view page_id, std::string_view database_id,
                           std::string_view org, int64_t now) {
  ordered_json doc = ordered_json::object();
  doc["_id"] = page_id;
  doc["_creationTime"] = now;
  doc["database"] = database_id;
  doc["org"] = org;
  doc["name"] = "Patents";
  doc["type"] = "table";
  // Naming the kind explicitly makes the settings carry an "object" entry; passing none would give
  // the same columns without it.
  doc["settings"] = default_page_settings("patent");
  doc["order"] = kFirstPageOrder;
  doc["updated_at"] = now;
  return doc;
}

}  // namespace

ordered_json default_page_settings(std::optional<std::string_view> kind) {
  ordered_json columns = ordered_json::array();
  // The double braces matter: they give {"id": "title"}, while single braces would give the array
  // ["id", "title"].
  for (auto name : page_columns(kind)) columns.push_back(ordered_json{{"id", name}});
  ordered_json settings = ordered_json::object();
  settings["columns"] = columns;
  settings["filters"] = ordered_json::array();
  settings["expanded"] = false;
  settings["search"] = "";
  // The mobile view starts with its own copy of the same columns.
  settings["mobileColumns"] = columns;
  settings["mobileFilters"] = ordered_json::array();
  settings["mobileExpanded"] = false;
  settings["mobileSearch"] = "";
  if (kind) settings["object"] = *kind;
  return settings;
}

Result<void> init_research_database(Connection& db, std::string_view id,
                                                      std::string_view name, std::string_view org,
                                                      const CreationEventWriter& write_event) {
  // One reading of the clock, so both documents and the event carry the same time.
  const int64_t now = now_unix_ms();
  // Both texts are made before the transaction begins, so a name with invalid UTF-8 fails without
  // touching the database.
  TRY_ASSIGN(std::string database_text, research::canonical_text(database_document(id, name, org, now)));
  const std::string page_id = new_id();
  TRY_ASSIGN(std::string page_text, research::canonical_text(page_document(page_id, id, org, now)));
  TRY_ASSIGN(auto tx, db.transaction());
  TRY_VOID(db.execute("INSERT INTO databases (id, doc) VALUES (?1, ?2)", {id, database_text}));
  TRY_VOID(db.execute("INSERT INTO pages (id, doc) VALUES (?1, ?2)", {page_id, page_text}));
  // An empty writer is skipped. A writer that fails returns before the commit, so the two inserts
  // are not committed either.
  if (write_event) TRY_VOID(write_event(db, id, org, now));
  return tx.commit();
}

}  // namespace store::localdb

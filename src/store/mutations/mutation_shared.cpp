// Small pieces the mutation families share: the start of a new document, the read of
// an operation document, and the id of the trash operation a removal wrote.
#include "store/localdb/documents.h"
#include "store/mutations/mutation_families.h"

namespace store::localdb {

Json new_document(const MutationContext& ctx, const std::string& id) {
  Json doc = Json::object();
  doc["_id"] = id;
  doc["_creationTime"] = ctx.now;
  doc["database"] = ctx.database_id;
  doc["org"] = ctx.org;
  return doc;
}

Result<std::optional<Json>> read_operation_doc(ResearchDbConnection& db, std::string_view id) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare_cached("SELECT doc FROM operations WHERE id = ?1"));
  TRY_ASSIGN(std::optional<std::string> text,
             statement.query_optional({id}, [](const sqlite::Row& row) { return row.text(0); }));
  if (!text) return std::optional<Json>();
  TRY_ASSIGN(Json doc, parse_doc(*text));
  return std::optional<Json>(std::move(doc));
}

Result<std::string> recorded_trash_operation_id(MutationContext& ctx, std::string_view kind, int64_t stamp) {
  TRY_ASSIGN(sqlite::Statement statement,
             ctx.db.prepare_cached("SELECT id FROM operations\n"
                                   "WHERE doc ->> '$.trash.kind' = ?1 AND doc ->> '$.deletedAt' = ?2\n"
                                   "AND doc ->> '$.finalizingAt' IS NULL AND (?3 IS NULL OR doc ->> '$.step' = ?3)\n"
                                   "ORDER BY rowid DESC LIMIT 1"));
  return statement.query_row({kind, stamp, ctx.step}, [](const sqlite::Row& row) { return row.text(0); });
}

}  // namespace store::localdb

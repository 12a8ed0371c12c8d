// Tag operations of the registry.
#include "store/registry/tags.h"

#include "store/common/clock.h"
#include "store/common/new_id.h"
#include "store/sqlite/transaction.h"

namespace store::registry {

using sqlite::Row;

// Creates, edits and deletes tag rows and rewrites the links between one database and its tags.
// Operations on an existing tag first pass through require_tag, which turns an unknown id into a
// "Tag not found." error; a plain UPDATE or DELETE would succeed with zero rows changed. Each step
// returns its error at once, so later statements do not run.
Result<void> require_tag(Connection& registry, std::string_view id) {
  TRY_ASSIGN(auto stmt, registry.prepare("SELECT COUNT(*) FROM tags WHERE id = ?1"));
  TRY_ASSIGN(int64_t n, stmt.query_row({id}, [](const Row& row) { return row.int64(0); }));
  if (n == 0) return base::Err(StoreError::io(std::string(kTagNotFound)));
  return base::Ok();
}

Result<TagEntry> insert_tag(Connection& registry, std::string_view name, std::string_view color) {
  TagEntry tag;
  tag.created_at = tag.updated_at = now_unix_ms();
  tag.id = localdb::new_id();
  tag.name = std::string(name);
  tag.color = std::string(color);
  TRY_VOID(registry.execute(
      "INSERT INTO tags (id, name, color, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5)",
      {tag.id, tag.name, tag.color, tag.created_at, tag.updated_at}));
  return tag;
}

Result<void> update_tag(Connection& registry, std::string_view id, const std::optional<std::string>& name,
                        const std::optional<std::string>& color) {
  TRY_VOID(require_tag(registry, id));
  // An absent optional binds NULL, so COALESCE falls back to the stored column; an empty string is
  // not NULL and does overwrite it.
  TRY_VOID(registry.execute("UPDATE tags\n"
                            "         SET name = COALESCE(?2, name), color = COALESCE(?3, color), "
                            "updated_at = ?4\n"
                            "         WHERE id = ?1",
                            {id, name, color, now_unix_ms()}));
  return base::Ok();
}

Result<void> delete_tag(Connection& registry, std::string_view id) {
  TRY_VOID(require_tag(registry, id));
  // The rows in tag_databases go through the schema's ON DELETE CASCADE.
  TRY_VOID(registry.execute("DELETE FROM tags WHERE id = ?1", {id}));
  return base::Ok();
}

Result<void> set_database_tags(Connection& registry, std::string_view database,
                               const std::vector<std::string>& tags) {
  // Checking every id before the transaction starts means an unknown tag leaves the existing links
  // untouched.
  for (const auto& tag : tags) TRY_VOID(require_tag(registry, tag));
  TRY_ASSIGN(auto tx, registry.transaction());
  TRY_VOID(registry.execute("DELETE FROM tag_databases WHERE database = ?1", {database}));
  for (const auto& tag : tags) {
    // A tag listed twice breaks the (tag, database) primary key and returns before the commit.
    TRY_VOID(registry.execute("INSERT INTO tag_databases (tag, database) VALUES (?1, ?2)", {tag, database}));
  }
  // Runs after the inserts, so the subquery sees the new links: going from tags a, b to b, c
  // stamps b and c but not a.
  TRY_VOID(registry.execute(
      "UPDATE tags SET updated_at = ?1 WHERE id IN (SELECT tag FROM tag_databases WHERE database = ?2)",
      {now_unix_ms(), database}));
  return tx.commit();
}

}  // namespace store::registry

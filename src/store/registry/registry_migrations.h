// registry.sqlite: folders, tags and the list of research databases on this device.
// Each script is one schema version; the list only ever grows at its end.
#pragma once

#include <array>
#include <string_view>

namespace store::registry {

// Four scripts build the registry schema in order; the third and fourth alter tables that the
// first creates. Deleting a folder cascades to its subfolders, but RESTRICT refuses it while a
// database still has one of those folders as parent, whereas deleting a tag or database removes
// its links. SQLite applies these rules only with foreign keys enabled on the connection. Added
// counters need DEFAULT 0, since SQLite refuses a NOT NULL column without a default; deletedAt
// starts as NULL, and its partial indexes hold just the trashed rows.
inline constexpr std::array<std::string_view, 4> REGISTRY_MIGRATIONS = {
    R"sql(CREATE TABLE folders (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  parent TEXT REFERENCES folders(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
) STRICT;
CREATE TABLE databases (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  parent TEXT REFERENCES folders(id) ON DELETE RESTRICT,
  pinned INTEGER NOT NULL DEFAULT 0,
  numPatents INTEGER NOT NULL DEFAULT 0,
  numProducts INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
) STRICT;
CREATE INDEX by_parent ON databases(parent);
)sql",
    R"sql(CREATE TABLE tags (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  color TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
) STRICT;
CREATE TABLE tag_databases (
  tag TEXT NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
  database TEXT NOT NULL REFERENCES databases(id) ON DELETE CASCADE,
  PRIMARY KEY (tag, database)
) STRICT;
CREATE INDEX by_database ON tag_databases(database);
)sql",
    R"sql(ALTER TABLE databases ADD COLUMN numPapers INTEGER NOT NULL DEFAULT 0;
ALTER TABLE databases ADD COLUMN numStandards INTEGER NOT NULL DEFAULT 0;
)sql",
    R"sql(ALTER TABLE databases ADD COLUMN deletedAt INTEGER;
ALTER TABLE folders ADD COLUMN deletedAt INTEGER;
CREATE INDEX databases_by_deleted_at ON databases(deletedAt) WHERE deletedAt IS NOT NULL;
CREATE INDEX folders_by_deleted_at ON folders(deletedAt) WHERE deletedAt IS NOT NULL;
)sql",
};

}  // namespace store::registry

// The twelve migrations of a research database file, exactly as they are run.
#include "store/localdb/migrations.h"

namespace store::localdb {
namespace {

// Holds the SQL that builds a research database and upgrades it step by step. Position is the
// contract: entry 0 is migration 1, and a script relies on the tables and indexes left by those
// before it, as when migration 9 drops unique indexes that 6 created. Migrations 2 and 7 change
// nothing but keep the numbering. Uniqueness in "values" goes from one row per record and
// attribute to one per claim as well, and then ignores rows marked deleted. Editing or reordering
// entries would make upgraded files differ from new ones; a change belongs in a new last entry.
constexpr std::string_view kScripts[kSchemaVersion] = {
// Migration 1
R"sql(
CREATE TABLE databases (id TEXT PRIMARY KEY, doc TEXT NOT NULL, exportDirty INTEGER NOT NULL DEFAULT 1) STRICT;
CREATE TABLE pages (id TEXT PRIMARY KEY, doc TEXT NOT NULL) STRICT;
CREATE TABLE charts (
  id TEXT PRIMARY KEY,
  page TEXT NOT NULL REFERENCES pages(id) ON DELETE CASCADE,
  doc TEXT NOT NULL
) STRICT;
CREATE INDEX by_page ON charts(page);
CREATE TABLE attributes (id TEXT PRIMARY KEY, object TEXT, doc TEXT NOT NULL) STRICT;
CREATE INDEX by_object ON attributes(object);
CREATE TABLE products (id TEXT PRIMARY KEY, doc TEXT NOT NULL) STRICT;
CREATE TABLE "values" (id TEXT PRIMARY KEY, record TEXT NOT NULL, attribute TEXT NOT NULL, doc TEXT NOT NULL) STRICT;
CREATE UNIQUE INDEX by_record_and_attribute ON "values"(record, attribute);
CREATE INDEX by_attribute ON "values"(attribute);
CREATE TABLE patents (
  seq INTEGER PRIMARY KEY,
  pub TEXT NOT NULL UNIQUE,
  added_at INTEGER NOT NULL,
  corpus TEXT NOT NULL DEFAULT 'pending'
    CHECK (corpus IN ('pending', 'cached', 'missing'))
) STRICT;
CREATE INDEX by_corpus ON patents(corpus);
CREATE TABLE snapshots (key TEXT NOT NULL, version INTEGER NOT NULL, content TEXT NOT NULL, PRIMARY KEY (key, version)) STRICT;
CREATE TABLE deltas (key TEXT NOT NULL, version INTEGER NOT NULL, clientId TEXT NOT NULL, steps TEXT NOT NULL, PRIMARY KEY (key, version)) STRICT;
CREATE TABLE media (
  key TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  mime TEXT NOT NULL,
  bytes BLOB NOT NULL,
  created_at INTEGER NOT NULL
) STRICT;
CREATE TABLE agents (
  id TEXT PRIMARY KEY,
  parent TEXT REFERENCES agents(id) ON DELETE CASCADE,
  lastMessageAt INTEGER NOT NULL,
  doc TEXT NOT NULL
) STRICT;
CREATE INDEX by_parent_and_last_message ON agents(parent, lastMessageAt DESC);
CREATE TABLE messages (
  agent TEXT NOT NULL REFERENCES agents(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  messageId TEXT NOT NULL,
  doc TEXT NOT NULL,
  PRIMARY KEY (agent, seq)
) STRICT;
CREATE UNIQUE INDEX by_agent_and_message ON messages(agent, messageId);
CREATE TABLE events (id TEXT PRIMARY KEY, created_at TEXT NOT NULL, doc TEXT NOT NULL) STRICT;
CREATE INDEX by_created_at ON events(created_at);
)sql",
// Migration 2
R"sql(
SELECT 1;
)sql",
// Migration 3
R"sql(
ALTER TABLE media ADD COLUMN hash TEXT;
CREATE INDEX media_by_hash ON media(hash);
)sql",
// Migration 4
R"sql(
UPDATE "values"
SET doc = json_set(doc, '$.target', json_object('kind', 'product'))
WHERE json_type(doc, '$.value.summaries') = 'array'
  AND json_type(doc, '$.target') IS NULL
  AND attribute IN (SELECT id FROM products);
UPDATE OR IGNORE snapshots
SET key = v.id || substr(snapshots.key, length(v.attribute) + length(v.record) + 2)
FROM "values" AS v
WHERE v.doc ->> '$.target.kind' = 'product'
  AND substr(snapshots.key, 1, length(v.attribute) + length(v.record) + 2) = v.attribute || ':' || v.record || ':';
UPDATE OR IGNORE deltas
SET key = v.id || substr(deltas.key, length(v.attribute) + length(v.record) + 2)
FROM "values" AS v
WHERE v.doc ->> '$.target.kind' = 'product'
  AND substr(deltas.key, 1, length(v.attribute) + length(v.record) + 2) = v.attribute || ':' || v.record || ':';
UPDATE pages
SET doc = json_set(doc, '$.settings.sorting.attribute', 'mapping')
WHERE doc ->> '$.type' = 'table'
  AND doc ->> '$.settings.sorting.attribute' = iif(doc ->> '$.settings.object' = 'product', 'patent', 'product');
UPDATE pages
SET doc = json_set(doc, '$.settings.filters', (
  SELECT json_group_array(iif(
    f.value ->> '$.columnId' = iif(pages.doc ->> '$.settings.object' = 'product', 'patent', 'product'),
    json_set(f.value, '$.columnId', 'mapping'),
    json(f.value)
  ))
  FROM json_each(pages.doc, '$.settings.filters') AS f
))
WHERE doc ->> '$.type' = 'table'
  AND EXISTS (
    SELECT 1 FROM json_each(pages.doc, '$.settings.filters') AS f
    WHERE f.value ->> '$.columnId' = iif(pages.doc ->> '$.settings.object' = 'product', 'patent', 'product')
  );
)sql",
// Migration 5
R"sql(
DROP INDEX by_record_and_attribute;
CREATE UNIQUE INDEX by_record_and_attribute ON "values"(record, attribute) WHERE doc ->> '$.claim' IS NULL;
CREATE UNIQUE INDEX by_record_and_attribute_and_claim ON "values"(record, attribute, doc ->> '$.claim') WHERE doc ->> '$.claim' IS NOT NULL;
)sql",
// Migration 6
R"sql(
DROP INDEX by_record_and_attribute;
DROP INDEX by_record_and_attribute_and_claim;
UPDATE "values"
SET doc = json_remove(
  json_set(doc, '$.value', json_patch(
    json_object('kind', doc ->> '$.target.kind', 'claim', doc -> '$.claim'),
    iif(
      json_type(doc, '$.value.matched') IN ('integer', 'real') AND json_type(doc, '$.value.total') IN ('integer', 'real'),
      json_object(
        'matched', doc -> '$.value.matched',
        'total', doc -> '$.value.total',
        'references', iif(json_type(doc, '$.value.references') = 'array', doc -> '$.value.references', json_array()),
        'score', iif(json_type(doc, '$.value.score') IN ('integer', 'real') AND doc ->> '$.value.score' >= 0, doc -> '$.value.score', NULL)
      ),
      '{}'
    )
  )),
  '$.claim', '$.target', '$.sorting', '$.search'
)
WHERE doc ->> '$.claim' IS NOT NULL AND doc ->> '$.target.kind' IS NOT NULL;
CREATE UNIQUE INDEX by_record_and_attribute ON "values"(record, attribute) WHERE doc ->> '$.value.claim' IS NULL;
CREATE UNIQUE INDEX by_record_and_attribute_and_value_claim ON "values"(record, attribute, doc ->> '$.value.claim') WHERE doc ->> '$.value.claim' IS NOT NULL;
CREATE INDEX by_record ON "values"(record);
)sql",
// Migration 7
R"sql(
SELECT 1;
)sql",
// Migration 8
R"sql(
CREATE TABLE papers (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  added_at INTEGER NOT NULL,
  corpus TEXT NOT NULL DEFAULT 'pending'
    CHECK (corpus IN ('pending', 'cached', 'missing')),
  doc TEXT
) STRICT;
CREATE INDEX papers_by_corpus ON papers(corpus);
CREATE TABLE standards (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  added_at INTEGER NOT NULL,
  corpus TEXT NOT NULL DEFAULT 'pending'
    CHECK (corpus IN ('pending', 'cached', 'missing')),
  doc TEXT
) STRICT;
CREATE INDEX standards_by_corpus ON standards(corpus);
ALTER TABLE databases ADD COLUMN paperExportDirty INTEGER NOT NULL DEFAULT 0;
ALTER TABLE databases ADD COLUMN standardExportDirty INTEGER NOT NULL DEFAULT 0;
)sql",
// Migration 9
R"sql(
CREATE TABLE operations (id TEXT PRIMARY KEY, doc TEXT NOT NULL) STRICT;
CREATE INDEX operations_by_step ON operations(doc ->> '$.step') WHERE doc ->> '$.step' IS NOT NULL;
CREATE INDEX operations_by_state_and_changed_at ON operations(doc ->> '$.state', doc ->> '$.changedAt') WHERE doc ->> '$.state' IS NOT NULL;
CREATE INDEX operations_by_stacked_at ON operations(doc ->> '$.stackedAt') WHERE doc ->> '$.stackedAt' IS NOT NULL;
CREATE INDEX operations_by_deleted_at ON operations(doc ->> '$.deletedAt') WHERE doc ->> '$.deletedAt' IS NOT NULL;
ALTER TABLE patents ADD COLUMN deletedAt INTEGER;
ALTER TABLE papers ADD COLUMN deletedAt INTEGER;
ALTER TABLE standards ADD COLUMN deletedAt INTEGER;
CREATE INDEX patents_by_deleted_at ON patents(deletedAt) WHERE deletedAt IS NOT NULL;
CREATE INDEX papers_by_deleted_at ON papers(deletedAt) WHERE deletedAt IS NOT NULL;
CREATE INDEX standards_by_deleted_at ON standards(deletedAt) WHERE deletedAt IS NOT NULL;
DROP INDEX by_record_and_attribute;
DROP INDEX by_record_and_attribute_and_value_claim;
CREATE UNIQUE INDEX by_record_and_attribute ON "values"(record, attribute) WHERE doc ->> '$.value.claim' IS NULL AND doc ->> '$.deletedAt' IS NULL;
CREATE UNIQUE INDEX by_record_and_attribute_and_value_claim ON "values"(record, attribute, doc ->> '$.value.claim') WHERE doc ->> '$.value.claim' IS NOT NULL AND doc ->> '$.deletedAt' IS NULL;
)sql",
// Migration 10
R"sql(
UPDATE databases SET doc = json_set(
  json_remove(doc, '$.metadata.num_patents', '$.metadata.num_products', '$.metadata.num_papers', '$.metadata.num_standards',
              '$.metadata.export_version', '$.metadata.paper_export_version', '$.metadata.standard_export_version'),
  '$.metadata.counts', json_object(
    'patent', COALESCE(doc ->> '$.metadata.num_patents', 0), 'product', COALESCE(doc ->> '$.metadata.num_products', 0),
    'paper', COALESCE(doc ->> '$.metadata.num_papers', 0), 'standard', COALESCE(doc ->> '$.metadata.num_standards', 0)),
  '$.metadata.export_versions', json_object(
    'patent', COALESCE(doc ->> '$.metadata.export_version', 0),
    'paper', COALESCE(doc ->> '$.metadata.paper_export_version', 0),
    'standard', COALESCE(doc ->> '$.metadata.standard_export_version', 0)));
ALTER TABLE databases RENAME COLUMN exportDirty TO patentExportDirty;
)sql",
// Migration 11
R"sql(
UPDATE patents SET corpus = 'pending' WHERE corpus = 'cached';
UPDATE databases SET patentExportDirty = 1, doc = json_set(doc, '$.metadata.export_versions.patent', 0);
)sql",
// Migration 12
R"sql(
ALTER TABLE patents RENAME TO patents_checked;
CREATE TABLE patents (
  seq INTEGER PRIMARY KEY,
  pub TEXT NOT NULL UNIQUE,
  added_at INTEGER NOT NULL,
  corpus TEXT NOT NULL DEFAULT 'pending'
    CHECK (corpus IN ('pending', 'cached', 'missing', 'unreadable')),
  deletedAt INTEGER
) STRICT;
INSERT INTO patents (seq, pub, added_at, corpus, deletedAt)
  SELECT seq, pub, added_at, corpus, deletedAt FROM patents_checked;
DROP TABLE patents_checked;
CREATE INDEX by_corpus ON patents(corpus);
CREATE INDEX patents_by_deleted_at ON patents(deletedAt) WHERE deletedAt IS NOT NULL;
)sql",
};

}  // namespace

// The array length is kSchemaVersion, so an extra script without raising it does not compile.
// Migration 4 renames note keys by cutting a prefix: for "a1:r1:3" with id v1, substr starts at 2
// + 2 + 2 = 6, keeps ":3" and gives "v1:3". OR IGNORE leaves a row under its old key when the new
// one is taken. Migration 12 rebuilds patents because SQLite cannot alter a CHECK in place; it
// copies seq to keep the numbering, and creates the indexes after the drop because their names
// belong to the old table until then.
schema::Migrations migrations() { return schema::Migrations(kScripts); }

}  // namespace store::localdb

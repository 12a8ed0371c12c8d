// Research database files: a new file's schema, and an early file migrated to 12.
#include <gtest/gtest.h>

#include "store/localdb/migrations.h"
#include "store/sqlite/schema_open.h"
#include "test_db.h"

namespace store::localdb::testing {
namespace {

// table -> "name type notnull default pk" per column, from the final schema.
const std::vector<std::pair<std::string, std::vector<std::string>>> kFinalColumns = {
    {"databases",
     {"id TEXT 1 NULL 1", "doc TEXT 1 NULL 0", "patentExportDirty INTEGER 1 1 0", "paperExportDirty INTEGER 1 0 0",
      "standardExportDirty INTEGER 1 0 0"}},
    {"pages", {"id TEXT 1 NULL 1", "doc TEXT 1 NULL 0"}},
    {"charts", {"id TEXT 1 NULL 1", "page TEXT 1 NULL 0", "doc TEXT 1 NULL 0"}},
    {"attributes", {"id TEXT 1 NULL 1", "object TEXT 0 NULL 0", "doc TEXT 1 NULL 0"}},
    {"products", {"id TEXT 1 NULL 1", "doc TEXT 1 NULL 0"}},
    {"values", {"id TEXT 1 NULL 1", "record TEXT 1 NULL 0", "attribute TEXT 1 NULL 0", "doc TEXT 1 NULL 0"}},
    {"patents",
     {"seq INTEGER 0 NULL 1", "pub TEXT 1 NULL 0", "added_at INTEGER 1 NULL 0", "corpus TEXT 1 'pending' 0",
      "deletedAt INTEGER 0 NULL 0"}},
    {"papers",
     {"seq INTEGER 0 NULL 1", "id TEXT 1 NULL 0", "added_at INTEGER 1 NULL 0", "corpus TEXT 1 'pending' 0",
      "doc TEXT 0 NULL 0", "deletedAt INTEGER 0 NULL 0"}},
    {"standards",
     {"seq INTEGER 0 NULL 1", "id TEXT 1 NULL 0", "added_at INTEGER 1 NULL 0", "corpus TEXT 1 'pending' 0",
      "doc TEXT 0 NULL 0", "deletedAt INTEGER 0 NULL 0"}},
    {"snapshots", {"key TEXT 1 NULL 1", "version INTEGER 1 NULL 2", "content TEXT 1 NULL 0"}},
    {"deltas",
     {"key TEXT 1 NULL 1", "version INTEGER 1 NULL 2", "clientId TEXT 1 NULL 0", "steps TEXT 1 NULL 0"}},
    {"media",
     {"key TEXT 1 NULL 1", "name TEXT 1 NULL 0", "mime TEXT 1 NULL 0", "bytes BLOB 1 NULL 0",
      "created_at INTEGER 1 NULL 0", "hash TEXT 0 NULL 0"}},
    {"agents",
     {"id TEXT 1 NULL 1", "parent TEXT 0 NULL 0", "lastMessageAt INTEGER 1 NULL 0", "doc TEXT 1 NULL 0"}},
    {"messages",
     {"agent TEXT 1 NULL 1", "seq INTEGER 1 NULL 2", "messageId TEXT 1 NULL 0", "doc TEXT 1 NULL 0"}},
    {"events", {"id TEXT 1 NULL 1", "created_at TEXT 1 NULL 0", "doc TEXT 1 NULL 0"}},
    {"operations", {"id TEXT 1 NULL 1", "doc TEXT 1 NULL 0"}},
};

// index -> "table unique partial", the named indexes of the final schema.
const std::vector<std::string> kFinalIndexes = {
    "by_agent_and_message messages 1 0",
    "by_attribute values 0 0",
    "by_corpus patents 0 0",
    "by_created_at events 0 0",
    "by_object attributes 0 0",
    "by_page charts 0 0",
    "by_parent_and_last_message agents 0 0",
    "by_record values 0 0",
    "by_record_and_attribute values 1 1",
    "by_record_and_attribute_and_value_claim values 1 1",
    "media_by_hash media 0 0",
    "operations_by_deleted_at operations 0 1",
    "operations_by_stacked_at operations 0 1",
    "operations_by_state_and_changed_at operations 0 1",
    "operations_by_step operations 0 1",
    "papers_by_corpus papers 0 0",
    "papers_by_deleted_at papers 0 1",
    "patents_by_deleted_at patents 0 1",
    "standards_by_corpus standards 0 0",
    "standards_by_deleted_at standards 0 1",
};

// Compares a database with kFinalColumns and kFinalIndexes. It runs on a new file and on a
// migrated one, so both routes must end in the same schema, and a new migration has to update
// those tables and the version here. The checks do not stop at the first mismatch, so one run
// lists the differences together.
void expect_final_schema(ResearchDbConnection& db) {
  EXPECT_EQ(one(db, "PRAGMA user_version"), "12");
  std::vector<std::string> tables;
  for (const auto& [table, columns] : kFinalColumns) {
    tables.push_back(table);
    // Each column becomes one string, such as "version INTEGER 1 NULL 2", where the last number is
    // the column's place in the primary key and 0 means it is outside the key. COALESCE is needed
    // because joining with an SQL NULL makes the whole string NULL. Ordering by cid makes column
    // order part of the check, which matters to inserts written without a column list.
    auto actual = rows(db, "SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || COALESCE(dflt_value, 'NULL') "
                           "|| ' ' || pk FROM pragma_table_info('" + table + "') ORDER BY cid");
    EXPECT_EQ(actual, columns) << table;
    // The strict flag does not appear in the column list, so a rebuilt table that lost STRICT
    // would be caught only here. The schema filter keeps temporary tables out.
    EXPECT_EQ(one(db, "SELECT strict FROM pragma_table_list WHERE schema = 'main' AND name = '" + table + "'"), "1")
        << table;
  }
  // kFinalColumns is not in alphabetical order while the query below is, so the names are sorted
  // first. Comparing the full list also catches a table left behind by a migration.
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), tables);
  // Origin 'c' selects indexes made by CREATE INDEX and leaves out the automatic ones behind
  // PRIMARY KEY and UNIQUE constraints. The two trailing numbers are the unique and partial flags,
  // so a partial index that lost its WHERE clause fails, but a changed WHERE condition would go
  // unnoticed.
  EXPECT_EQ(rows(db, "SELECT il.name || ' ' || m.name || ' ' || il.\"unique\" || ' ' || il.partial "
                     "FROM sqlite_master m, pragma_index_list(m.name) il "
                     "WHERE m.type = 'table' AND il.origin = 'c' ORDER BY il.name"),
            kFinalIndexes);
  // Foreign keys: charts -> pages, agents -> agents, messages -> agents, all cascading.
  EXPECT_EQ(rows(db, "SELECT m.name || '.' || f.\"from\" || '->' || f.\"table\" || ' ' || f.on_delete "
                     "FROM sqlite_master m, pragma_foreign_key_list(m.name) f WHERE m.type = 'table' ORDER BY m.name"),
            (std::vector<std::string>{"agents.parent->agents CASCADE", "charts.page->pages CASCADE",
                                      "messages.agent->agents CASCADE"}));
}

TEST_F(ResearchDbTest, NewFileHasTheFinalSchemaAndNoRows) {
  expect_final_schema(db());
  for (const auto& [table, columns] : kFinalColumns) {
    // The quotes are needed for the table named values, which is an SQL keyword.
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM \"" + table + "\""), "0") << table;
  }
  // The journal's temporary objects: two tables and 30 triggers.
  EXPECT_EQ(rows(db(), "SELECT name FROM sqlite_temp_master WHERE type = 'table' ORDER BY name"),
            (std::vector<std::string>{"journal", "tracking"}));
  // Ten of the sixteen tables remain once the six in the journal's "untracked tables" case are
  // taken away, so 30 fits one trigger each for insert, update and delete. Tracking another table
  // changes this number.
  EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'trigger'"), "30");
  // A connection starts with tracking off, so nothing is journaled until a caller turns it on.
  EXPECT_EQ(one(db(), "SELECT enabled FROM tracking"), "0");
}

TEST_F(ResearchDbTest, ConstraintsOfTheFinalSchema) {
  // v1, v2 and v3 share the record R and the attribute a. They can coexist because the unique
  // indexes are partial: v2 carries deletedAt and v3 carries a claim, so neither competes with v1.
  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO "values" VALUES ('v1', 'R', 'a', '{"value":1}');
    INSERT INTO "values" VALUES ('v2', 'R', 'a', '{"value":2,"deletedAt":5}');
    INSERT INTO "values" VALUES ('v3', 'R', 'a', '{"value":{"claim":1}}');
    INSERT INTO pages VALUES ('p', '{}');
    INSERT INTO charts VALUES ('c', 'p', '{}');
    INSERT INTO agents VALUES ('a1', NULL, 0, '{}');
    INSERT INTO agents VALUES ('a2', 'a1', 0, '{}');
    INSERT INTO messages VALUES ('a2', 1, 'm', '{}');
    INSERT INTO patents (pub, added_at, corpus) VALUES ('EP1', 1, 'unreadable');
  )sql"));
  // v4 has neither a claim nor deletedAt, just like v1, and so collides with it. Checking the
  // message for UNIQUE makes sure that the insert failed for this reason and not for a malformed
  // row.
  auto duplicate = db().execute("INSERT INTO \"values\" VALUES ('v4', 'R', 'a', '{\"value\":3}')");
  ASSERT_FALSE(duplicate.ok());
  EXPECT_NE(duplicate.error().message.find("UNIQUE"), std::string::npos);
  // The same corpus value was accepted for a patent above; papers must refuse it. The column
  // strings in kFinalColumns do not show this difference.
  EXPECT_FALSE(db().execute("INSERT INTO papers (id, added_at, corpus) VALUES ('x', 1, 'unreadable')").ok());
  // Deleting a1 has to travel two levels, to its child a2 and then to a2's message. SQLite
  // enforces foreign keys per connection and by default does not, so this also shows that the
  // connection has them switched on.
  ASSERT_OK(db().execute_batch("DELETE FROM pages; DELETE FROM agents WHERE id = 'a1';"));
  // The three counts are joined as text, so "000" means that each table is empty.
  EXPECT_EQ(one(db(), "SELECT (SELECT COUNT(*) FROM charts) || (SELECT COUNT(*) FROM agents) || "
                      "(SELECT COUNT(*) FROM messages)"),
            "000");
}

TEST_F(ResearchDbTest, OpeningAgainQueuesUnreadablePatents) {
  ASSERT_OK(db().execute("INSERT INTO patents (pub, added_at, corpus) VALUES ('EP1', 1, 'unreadable')"));
  // The first connection is closed before the same file is opened again, so the new one starts
  // from what is on disk.
  db_.reset();
  db_.emplace(must(open_database(dir_ / "db.sqlite")));
  // The file is already at the final version, so the change from unreadable to pending happens on
  // opening and not in a migration.
  EXPECT_EQ(one(db(), "SELECT corpus FROM patents"), "pending");
  // Installing the journal again changes nothing.
  ASSERT_OK(db().execute("UPDATE tracking SET enabled = 1"));
  // open_database has already installed the journal once. The flag was set to 1 beforehand so that
  // a reset to 0 would show: "1/1" means that there is still a single tracking row and that it
  // kept its value.
  ASSERT_OK(install_journal(db()));
  EXPECT_EQ(one(db(), "SELECT COUNT(*) || '/' || (SELECT enabled FROM tracking) FROM tracking"), "1/1");
}

// A version-3 file with data in every form the later migrations rewrite.
TEST(ResearchDbMigration, VersionThreeFileMigratesToTwelve) {
  // Declared before the connections so that it is destroyed after them, when the database file is
  // no longer open.
  store::testing::TempDir dir;
  auto path = dir / "old.sqlite";
  {
    // Opening with only the first three migrations stops the file at version 3, giving real old
    // tables to fill instead of a hand-written copy of the old schema.
    auto early = migrations().subspan(0, 3);
    auto db = must(schema::open(path, early));
    ASSERT_EQ(one(db, "PRAGMA user_version"), "3");
    // The rows come in pairs of one that a migration must rewrite and one that it must leave
    // alone. v1 has the id of an existing product as its attribute while v2 has 'other', and pg1
    // shows patents while pg2 shows products. v3, v4 and v5 vary which result members are present
    // and numeric.
    ASSERT_OK(db.execute_batch(R"sql(
      INSERT INTO databases (id, doc, exportDirty) VALUES ('db1',
        '{"_id":"db1","metadata":{"num_patents":5,"num_products":2,"export_version":7,"paper_export_version":3,"keep":1}}', 0);
      INSERT INTO products VALUES ('prod1', '{"name":"Widget"}');
      INSERT INTO "values" VALUES ('v1', 'EP1', 'prod1', '{"value":{"summaries":[{"claim":1}]}}');
      INSERT INTO "values" VALUES ('v2', 'EP2', 'other', '{"value":{"summaries":[]}}');
      INSERT INTO "values" VALUES ('v3', 'EP1', 'att', '{"claim":2,"target":{"kind":"patent"},"search":"s","sorting":1,"value":{"matched":1,"total":3,"score":-1,"extra":true}}');
      INSERT INTO "values" VALUES ('v4', 'EP3', 'att', '{"claim":4,"target":{"kind":"paper"},"value":{"matched":"x","total":3}}');
      INSERT INTO "values" VALUES ('v5', 'EP4', 'att', '{"claim":5,"target":{"kind":"product"},"value":{"matched":2,"total":2,"references":[1],"score":0.5}}');
      INSERT INTO snapshots VALUES ('prod1:EP1:1', 1, '{}');
      INSERT INTO snapshots VALUES ('prod1:EP2:1', 1, '{}');
      INSERT INTO deltas VALUES ('prod1:EP1:1', 1, 'c', '[]');
      INSERT INTO pages VALUES ('pg1', '{"type":"table","settings":{"object":"patent","sorting":{"attribute":"product"},"filters":[{"columnId":"product"},{"columnId":"x"}]}}');
      INSERT INTO pages VALUES ('pg2', '{"type":"table","settings":{"object":"product","sorting":{"attribute":"product"}}}');
      INSERT INTO patents (pub, added_at, corpus) VALUES ('EP1', 10, 'cached');
      INSERT INTO patents (pub, added_at, corpus) VALUES ('EP2', 11, 'missing');
    )sql"));
  }
  // The block above has closed the old connection, and opening with the full list now applies the
  // remaining migrations in order. The checks below see only the end state, so a later migration
  // that touches the same data can break the expectations of an earlier one.
  auto db = must(open_database(path));
  expect_final_schema(db);
  // Migration 4: product target, re-keyed notes of product-target values, mapping columns.
  EXPECT_EQ(one(db, "SELECT doc ->> '$.target.kind' FROM \"values\" WHERE id = 'v1'"), "product");
  // The attribute of v2 names no product, so it gets no target. json_type yields SQL NULL only
  // when the path is missing; a stored JSON null would give the text 'null' and fail this check.
  EXPECT_EQ(one(db, "SELECT json_type(doc, '$.target') IS NULL FROM \"values\" WHERE id = 'v2'"), "1");
  // A note key made of product, record and number becomes value id and number: v1 joins prod1 with
  // EP1, so prod1:EP1:1 turns into v1:1. No value joins prod1 with EP2, so that key stays as it
  // was.
  EXPECT_EQ(rows(db, "SELECT key FROM snapshots ORDER BY key"),
            (std::vector<std::string>{"prod1:EP2:1", "v1:1"}));
  // Deltas must be re-keyed together with their snapshot, or the note would lose its later steps.
  EXPECT_EQ(one(db, "SELECT key FROM deltas"), "v1:1");
  // On a page of patents the product column becomes mapping, both in the sorting and in the
  // filters, while the unrelated column x keeps its place.
  EXPECT_EQ(one(db, "SELECT json(doc -> '$.settings') FROM pages WHERE id = 'pg1'"),
            R"({"object":"patent","sorting":{"attribute":"mapping"},"filters":[{"columnId":"mapping"},{"columnId":"x"}]})");
  // On a page of products the same attribute name is left alone, so the rewrite depends on
  // settings.object.
  EXPECT_EQ(one(db, "SELECT doc -> '$.settings.sorting' FROM pages WHERE id = 'pg2'"), R"({"attribute":"product"})");
  // Migration 6: claim values keep kind, claim and a numeric result in $.value.
  EXPECT_EQ(one_json(db, "SELECT doc FROM \"values\" WHERE id = 'v3'"),
            nlohmann::json::parse(R"({"value":{"kind":"patent","claim":2,"matched":1,"total":3,"references":[]}})"));
  // The matched of v4 is the text "x", so the numeric total beside it is dropped as well and no
  // references list is added. In v3 the result is numeric: it is kept and gains an empty
  // references list, but loses its score of -1.
  EXPECT_EQ(one_json(db, "SELECT doc FROM \"values\" WHERE id = 'v4'"),
            nlohmann::json::parse(R"({"value":{"kind":"paper","claim":4}})"));
  // A score of 0.5 and a filled references list are carried over unchanged.
  EXPECT_EQ(one_json(db, "SELECT doc FROM \"values\" WHERE id = 'v5'"),
            nlohmann::json::parse(R"({"value":{"kind":"product","claim":5,"matched":2,"total":2,"references":[1],"score":0.5}})"));
  // Migrations 10 and 11: nested counts and versions, patent export reset and dirty.
  EXPECT_EQ(one_json(db, "SELECT doc -> '$.metadata' FROM databases"),
            nlohmann::json::parse(R"({"keep":1,"counts":{"patent":5,"product":2,"paper":0,"standard":0},
                            "export_versions":{"patent":0,"paper":3,"standard":0}})"));
  // The old file had exportDirty 0, so the leading 1 was set by a migration. It goes with the
  // patent export version falling from 7 to 0, while the paper version stays at 3 and its flag
  // stays clear.
  EXPECT_EQ(one(db, "SELECT patentExportDirty || paperExportDirty || standardExportDirty FROM databases"), "100");
  // Migrations 11 and 12: cached patents pending again, rows and seq kept.
  EXPECT_EQ(rows(db, "SELECT seq || ' ' || pub || ' ' || added_at || ' ' || corpus || ' ' || COALESCE(deletedAt, '-') "
                     "FROM patents ORDER BY seq"),
            (std::vector<std::string>{"1 EP1 10 pending -", "2 EP2 11 missing -"}));
  // expect_final_schema compares columns and indexes but no value constraints, so this write shows
  // that the migrated patents table takes 'unreadable' just as a new one does.
  ASSERT_OK(db.execute("UPDATE patents SET corpus = 'unreadable' WHERE pub = 'EP2'"));
}

TEST(ResearchDbMigration, MigrationFourKeepsCollidingNoteKeys) {
  store::testing::TempDir dir;
  auto path = dir / "old.sqlite";
  {
    auto db = must(schema::open(path, migrations().subspan(0, 3)));
    // The value v joins product p with record R, so p:R:1 should become v:1 and p:R:2 should
    // become v:2, but v:1 is already taken at the same version. Key and version form the primary
    // key, so renaming the first would violate it.
    ASSERT_OK(db.execute_batch(R"sql(
      INSERT INTO products VALUES ('p', '{}');
      INSERT INTO "values" VALUES ('v', 'R', 'p', '{"target":{"kind":"product"}}');
      INSERT INTO snapshots VALUES ('p:R:1', 1, 'old');
      INSERT INTO snapshots VALUES ('v:1', 1, 'existing');
      INSERT INTO snapshots VALUES ('p:R:2', 1, 'moved');
    )sql"));
  }
  auto db = must(open_database(path));
  // The colliding note keeps its old key and neither text is lost or overwritten. The collision
  // also does not stop p:R:2 from moving to v:2.
  EXPECT_EQ(rows(db, "SELECT key || '=' || content FROM snapshots ORDER BY key"),
            (std::vector<std::string>{"p:R:1=old", "v:1=existing", "v:2=moved"}));
}

}  // namespace
}  // namespace store::localdb::testing

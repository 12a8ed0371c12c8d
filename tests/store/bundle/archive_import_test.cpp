// Writing a read archive into a fresh research database.
#include <gtest/gtest.h>

#include "store/bundle/bundle_fixture.h"
#include "store/bundle/import_into_database.h"

namespace {

using namespace store::bundle;
using namespace store::bundle::testing;

// Builds small archives in memory, imports them into a research database and checks the resulting
// rows with SQL. Most tests go through import(), which zips the given entries, reads the archive
// and writes it to db(), then hands the result back so that a test can expect success or failure.
// The tests cover the defaults for absent fields, the refusal of broken data as a whole, tables
// larger than one read chunk, and attachment paths that a zip cannot hold.
class ArchiveImport : public store::localdb::testing::ResearchDbTest {
 protected:
  // The default databases text supplies the one row that an archive needs to be readable, so a
  // test lists only the tables it is about.
  base::Result<void, store::StoreError> import(std::vector<std::pair<std::string, std::string>> extra,
                                               std::string databases = "{\"_id\":\"r1\",\"name\":\"Study\"}\n") {
    archive_ = research_zip(std::move(extra), std::move(databases));
    ResearchFile file = must(read_research_file(archive_));
    auto imported = import_into_database(db(), file);
    // Checked after failures too: an import that stops midway has to close its transaction. EXPECT
    // is used because ASSERT needs a function returning void.
    EXPECT_FALSE(db().in_transaction());
    return imported;
  }
  Bytes archive_;  // read through by the import
};

TEST_F(ArchiveImport, RowsKeepTheirIdsAndTakeTheirDefaults) {
  must_ok(import({
      {"pages.ndjson", "{\"_id\":\"pg1\",\"type\":\"table\"}\n{\"_id\":\"app\",\"type\":\"app\"}\n{\"type\":\"x\"}\n"},
      {"charts.ndjson", "{\"_id\":\"ch1\",\"page\":\"pg1\"}\n"},
      {"attributes.ndjson", "{\"_id\":\"at1\"}\n{\"_id\":\"at2\",\"object\":\"o\"}\n"},
      {"products.ndjson", "{\"_id\":\"pr1\",\"z\":1,\"a\":2}\n{\"_id\":\"pr2\",\"deletedAt\":5}\n"},
      {"values.ndjson", "{\"_id\":\"v1\",\"record\":\"US1\",\"attribute\":\"pr1\"}\n{\"_id\":\"v2\"}\n"},
      {"agents.ndjson", "{\"_id\":\"a1\"}\n"},
      {"messages.ndjson", "{\"agent\":\"a1\",\"seq\":7,\"doc\":null}\n{\"agent\":\"a1\",\"seq\":8}\n"
                          "{\"agent\":\"a1\",\"seq\":9.0,\"doc\":1}\n"},
      {"patents.ndjson", "{\"pub\":\"US1\",\"corpus\":\"cached\",\"deletedAt\":3}\n{\"pub\":\"US2\",\"added_at\":4}\n"
                         "{\"seq\":10,\"pub\":\"US3\"}\n{\"seq\":18446744073709551615,\"pub\":\"US4\"}\n"},
      {"standards.ndjson", "{\"id\":\"ietf:RFC 9114\",\"seq\":5}\n"},
      {"snapshots.ndjson", "{\"key\":\"n\",\"version\":1,\"content\":\"hello\"}\n"
                           "{\"key\":\"n\",\"version\":2,\"content\":{\"b\":1,\"a\":2}}\n{\"key\":\"n\",\"version\":3}\n"},
      {"deltas.ndjson", "{\"key\":\"n\",\"version\":1,\"clientId\":\"c1\"}\n{\"key\":\"n\",\"version\":2}\n"},
      {"events.ndjson", "{\"id\":\"e1\",\"n\":1}\n{\"id\":\"e1\",\"n\":2,\"created_at\":\"t\"}\n"},
      {"media.ndjson", "{\"key\":\"m1\",\"path\":\"files/a.png\",\"name\":\"a.png\",\"created_at\":3}\n"
                       "{\"key\":\"m2\",\"path\":\"files/none\"}\n{\"key\":\"m3\",\"path\":\"files/notes.ndjson\"}\n"},
      {"files/a.png", "PNG"},
      {"files/notes.ndjson", "{\"not\":\"a table\"}\n"},
  }));
  using V = std::vector<std::string>;
  // The page of type app and the one without an _id are both skipped without failing the import.
  EXPECT_EQ(rows(db(), "SELECT id FROM pages ORDER BY id"), (V{"pg1"}));
  EXPECT_EQ(rows(db(), "SELECT id, object FROM attributes ORDER BY id"), (V{"at1|NULL", "at2|o"}));
  EXPECT_EQ(rows(db(), "SELECT doc FROM products WHERE id = 'pr1'"), (V{R"({"_id":"pr1","a":2,"z":1})"}));
  // An absent record or attribute becomes an empty string, whereas an absent object above becomes
  // NULL.
  EXPECT_EQ(rows(db(), "SELECT id, record, attribute FROM \"values\" ORDER BY id"), (V{"v1|US1|pr1", "v2||"}));
  // Only seq 7 is kept, with its explicit null stored as the text null. Seq 8 has no doc, and 9.0
  // is not an integer.
  EXPECT_EQ(rows(db(), "SELECT messageId, doc FROM messages"), (V{"a1:7|null"}));
  EXPECT_EQ(rows(db(), "SELECT seq, pub, added_at, corpus, deletedAt FROM patents ORDER BY seq"),
            (V{"1|US1|0|pending|NULL", "2|US2|4|pending|NULL", "4|US4|0|pending|NULL", "10|US3|0|pending|NULL"}));
  EXPECT_EQ(rows(db(), "SELECT seq, id, corpus FROM standards"), (V{"5|ietf:RFC 9114|pending"}));
  // String content is stored bare, an object as sorted compact JSON, and absent content as an
  // empty text.
  EXPECT_EQ(rows(db(), "SELECT version, content FROM snapshots ORDER BY version"),
            (V{"1|hello", R"(2|{"a":2,"b":1})", "3|"}));
  // clientId is stored as JSON text, so the quotes around c1 belong to the value and an absent one
  // is the word null.
  EXPECT_EQ(rows(db(), "SELECT version, clientId, steps FROM deltas ORDER BY version"),
            (V{"1|\"c1\"|[]", "2|null|[]"}));
  // Two lines share the id e1 and the second one wins, while a repeated product id fails the
  // import.
  EXPECT_EQ(rows(db(), "SELECT id, created_at, doc FROM events"), (V{R"(e1|t|{"created_at":"t","id":"e1","n":2})"}));
  // m2 names a path with no entry and keeps its row with zero bytes. m3 gets the 18 bytes of
  // files/notes.ndjson, because an entry under files/ is an attachment even when its name ends
  // like a table's.
  EXPECT_EQ(rows(db(), "SELECT key, name, mime, length(bytes), created_at FROM media ORDER BY key"),
            (V{"m1|a.png||3|3", "m2|||0|0", "m3|||18|0"}));

  auto doc = nlohmann::json::parse(one(db(), "SELECT doc FROM databases"));
  EXPECT_EQ(doc["metadata"]["local"], true);
  // pr2 carries a deletedAt and is not counted. All four patents are, since their removal marks
  // were dropped.
  EXPECT_EQ(doc["metadata"]["counts"], (nlohmann::json{{"patent", 4}, {"product", 1}, {"paper", 0}, {"standard", 1}}));
  EXPECT_EQ(doc["metadata"]["export_versions"], (nlohmann::json{{"patent", 0}, {"paper", 0}, {"standard", 0}}));
  // In SQL || joins text, so "111" means that each of the three flags is 1.
  EXPECT_EQ(one(db(), "SELECT patentExportDirty || paperExportDirty || standardExportDirty FROM databases"), "111");
}

TEST_F(ArchiveImport, OldCountsAndVersionsAreDropped) {
  must_ok(import({}, R"({"_id":"r1","metadata":{"num_patents":3,"export_version":2,"paper_export_version":1,"keep":1}})"
                     "\n"));
  auto metadata = nlohmann::json::parse(one(db(), "SELECT doc FROM databases"))["metadata"];
  for (const char* gone : {"num_patents", "export_version", "paper_export_version"}) EXPECT_FALSE(metadata.contains(gone));
  EXPECT_EQ(metadata["keep"], 1);
}

// The app page is skipped on import, which leaves its chart pointing at nothing. In the last case
// A takes seq 1 from its position and B then asks for 1 explicitly.
TEST_F(ArchiveImport, AFailingRowOrBrokenReferenceLeavesNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  const Case cases[] = {
      {"a chart on an app page", {{"pages.ndjson", "{\"_id\":\"p\",\"type\":\"app\"}\n"},
                                  {"charts.ndjson", "{\"_id\":\"c\",\"page\":\"p\"}\n"}}},
      {"a chart on no page", {{"charts.ndjson", "{\"_id\":\"c\"}\n"}}},
      {"a duplicate id", {{"products.ndjson", "{\"_id\":\"x\"}\n{\"_id\":\"x\"}\n"}}},
      {"an explicit seq equal to a position", {{"patents.ndjson", "{\"pub\":\"A\"}\n{\"pub\":\"B\",\"seq\":1}\n"}}},
  };
  // The cases share one database, so each relies on the one before having left nothing behind.
  for (const auto& c : cases) {
    auto imported = import(c.entries);
    ASSERT_FALSE(imported.ok()) << c.what;
    EXPECT_EQ(imported.error().kind, store::StoreError::Kind::Sqlite) << c.what;
    // The databases row is valid in each case, yet it has to vanish with the rest.
    for (const char* table : {"databases", "pages", "charts", "products", "patents"}) {
      EXPECT_EQ(one(db(), std::string("SELECT COUNT(*) FROM ") + table), "0") << c.what << " " << table;
    }
  }
}

// Tables far beyond one read chunk, lines cut across chunk boundaries included, are
// written row by row.
TEST_F(ArchiveImport, LargeTablesAreStreamedWhole) {
  std::string products, values;
  constexpr int kRows = 6000;
  for (int i = 0; i < kRows; ++i) {
    // Padding of 0 to 96 letters varies the line lengths, so chunk boundaries fall at different
    // places within lines. The CRLF endings have to be stripped as well.
    products += "{\"_id\":\"p" + std::to_string(i) + "\",\"pad\":\"" + std::string(i % 97, 'x') + "\"}\r\n";
    values += "{\"_id\":\"v" + std::to_string(i) + "\",\"record\":\"p" + std::to_string(i) + "\"}\n";
  }
  // Guards the test itself: below 262,144 bytes the table might no longer span several chunks.
  ASSERT_GT(products.size(), std::size_t{4} << 16);
  // The last values line has no line feed and still counts, which gives 6001 rows.
  must_ok(import({{"products.ndjson", products}, {"values.ndjson", values + "{\"_id\":\"last\"}"}}));
  EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM products"), std::to_string(kRows));
  EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM \"values\""), std::to_string(kRows + 1));
  EXPECT_EQ(one(db(), "SELECT doc FROM products WHERE id = 'p5000'"),
            "{\"_id\":\"p5000\",\"pad\":\"" + std::string(5000 % 97, 'x') + "\"}");
}

// An archive from a writer that cut names at NUL: the bytes are found under the cut
// name. A path no entry answers even so (one holding a NUL byte, one longer than a zip
// name) keeps its row with zero bytes, as any missing path does.
TEST_F(ArchiveImport, AttachmentPathsAZipCannotHoldAreFoundUnderTheirCutNameOrKeptEmpty) {
  // At 70,006 bytes the path exceeds the 65,535 that a zip name can have.
  const std::string long_path = "files/" + std::string(70000, 'l');
  // m1 is found under files/a, its path up to the NUL. For m2 that would be files/q, which does
  // not exist; files/z is there to show that the part after the NUL is not used.
  must_ok(import({{"media.ndjson", "{\"key\":\"m1\",\"name\":\"a\\u0000b.png\",\"path\":\"files/a\\u0000b.png\"}\n"
                                   "{\"key\":\"m2\",\"path\":\"files/q\\u0000z\"}\n"
                                   "{\"key\":\"m3\",\"path\":\"" + long_path + "\"}\n"
                                   "{\"key\":\"m4\",\"path\":\"files/none\"}\n"},
                  {"files/a", "bytes of m1"}, {"files/z", "other"}}));
  // SQLite's length() stops at the first NUL in a text, so the name is cast to a blob to count all
  // 7 bytes of "a\0b.png".
  EXPECT_EQ(one(db(), "SELECT group_concat(key || ':' || length(CAST(name AS BLOB)) || ':' || CAST(bytes AS TEXT), ',') "
                      "FROM (SELECT * FROM media ORDER BY key)"),
            "m1:7:bytes of m1,m2:0:,m3:0:,m4:0:");
}

// An entry whose name really holds a NUL byte (libzip reads each as a space) gives its
// bytes to the media row naming it; other entries of such names are passed over.
TEST_F(ArchiveImport, AnEntryNameHoldingANulByteKeepsItsBytes) {
  // The entry names are written with @ as a placeholder and patched afterwards, so this test
  // cannot use import(), which reads the archive as soon as it is built.
  Bytes archive = research_zip({{"media.ndjson", "{\"key\":\"m1\",\"path\":\"files/a\\u0000b\"}\n"},
                                {"files/a@b", "bytes of m1"}, {"values.ndjson@x", "{\"_id\":\"v\"}\n"}});
  // A zip holds each name twice, in the local header and in the central directory, so the scan
  // runs through the whole archive. Swapping one byte for another moves no offset, and the
  // checksums cover the contents, not the names.
  for (std::size_t at = 0; at + 4 < archive.size(); ++at) {
    const std::string_view here(reinterpret_cast<const char*>(archive.data()) + at, 4);
    if (here == "a@b" + std::string(1, archive[at + 3]) || here.starts_with("n@x")) archive[at + 1] = 0;
  }
  ResearchFile file = must(read_research_file(archive));
  must_ok(import_into_database(db(), file));
  EXPECT_EQ(one(db(), "SELECT CAST(bytes AS TEXT) FROM media"), "bytes of m1");
  // Cut at its NUL, the other entry would be called values.ndjson; its row must not be imported as
  // that table's.
  EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM \"values\""), "0");
}

}  // namespace

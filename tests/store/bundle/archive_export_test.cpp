// The export: what a seeded research database becomes as an archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "store/bundle/bundle_fixture.h"
#include "store/bundle/archive_texts.h"
#include "store/bundle/attachment_names.h"
#include "base/json/sorted_writer.h"

namespace {

using namespace store::bundle;
using namespace store::bundle::testing;

// Exports a research database to archive bytes or to a file and checks what a reader gets back.
// Most tests call seed(), which fills the tables with live, removed and damaged rows, then export
// db() and either read the archive into a ResearchFile or pull one raw entry out of the zip where
// exact bytes matter. The expected ids, counts and sizes follow from those seeded rows, so a
// change to seed() shifts them in several tests at once. Tests about an empty database or unusual
// names insert only what they need. The packing of zip timestamps is checked last, without a
// database.
class ArchiveExport : public store::localdb::testing::ResearchDbTest {
 protected:
  // Removal is a non-null deletedAt, so pg1 with its null stays. It spreads through references:
  // paper-gone takes pg2 with it through settings.record, and pg2 takes ch2; US2 takes v1 because
  // it is one part of the joined attribute US3+US2, and v1 takes the snapshot and delta keyed v1;
  // pr2 takes v2. The rows keyed n1 hang on nothing removed and stay, broken JSON included.
  void seed() {
    must_ok(db().execute_batch(R"sql(
INSERT INTO databases (id, doc) VALUES ('r1', '{"_id":"r1","name":"Study","metadata":{"num_patents":9}}');
INSERT INTO pages (id, doc) VALUES
  ('pg1', '{"_id":"pg1","type":"table","deletedAt":null}'),
  ('pg2', '{"_id":"pg2","settings":{"record":"paper-gone"}}');
INSERT INTO charts (id, page, doc) VALUES
  ('ch1', 'pg1', '{"_id":"ch1","page":"pg1"}'),
  ('ch2', 'pg2', '{"_id":"ch2","page":"pg2"}');
INSERT INTO attributes (id, object, doc) VALUES ('at1', NULL, '{"_id":"at1","deletedAt":3}');
INSERT INTO products (id, doc) VALUES
  ('pr1', '{"_id":"pr1","name":"Kept"}'), ('pr2', '{"_id":"pr2","deletedAt":4}');
INSERT INTO "values" (id, record, attribute, doc) VALUES
  ('v1', 'US1', 'US3+US2', '{"_id":"v1","record":"US1","attribute":"US3+US2","value":{"b":1,"a":2.5}}'),
  ('v2', 'pr2', 'name', '{"_id":"v2","record":"pr2","attribute":"name"}'),
  ('v3', 'pr1', 'name', '{"attribute":"name","_id":"v3","record":"pr1","value":"caf\u00e9"}');
INSERT INTO patents (seq, pub, added_at, corpus, deletedAt) VALUES
  (2, 'US1', 10, 'cached', NULL), (1, 'US2', 11, 'pending', 99), (3, 'US3', 12, 'missing', NULL);
INSERT INTO papers (seq, id, added_at, corpus, deletedAt) VALUES (1, 'paper-gone', 1, 'pending', 5);
INSERT INTO snapshots (key, version, content) VALUES
  ('v1', 1, '{"gone":true}'), ('n1', 1, 'not json'), ('n1', 2, '{"z":1,"a":[1]}');
INSERT INTO deltas (key, version, clientId, steps) VALUES
  ('v1', 1, '"c"', '[]'), ('n1', 1, '"c1"', 'broken'), ('n1', 2, 'broken', '[{"s":1}]');
INSERT INTO events (id, created_at, doc) VALUES
  ('e2', '2024-02', '{"id":"e2"}'), ('e1', '2024-01', 'not json');
)sql"));
    // Three rows with one name force the export to number the paths, while the counter keeps their
    // keys apart as m-0, m-1 and m-2.
    for (const char* name : {"photo.png", "photo.png", "photo.png"}) {
      must(db().execute("INSERT INTO media (key, name, mime, bytes, created_at) VALUES (?1, ?2, 'image/png', ?3, 7)",
                           {std::string("m-") + std::to_string(media_count_++), name, bytes_of("PNG")}));
    }
  }
  // GoogleTest builds a new fixture for each test, so the keys start at m-0 every time.
  int media_count_ = 0;
};

// Joins the rows in the order read, with sorted keys and no separator, which is why expected texts
// contain "}{" where one row ends and the next begins.
std::string table_text(const ResearchFile& file, const char* table) {
  std::string out;
  for (const auto& row : must(file.contents->table_rows(table))) out += *base::json::to_sorted_string(row);
  return out;
}

TEST_F(ArchiveExport, LeavesOutRemovedRowsAndWhatHangsOnThem) {
  seed();
  const Bytes archive = must(export_research_file(db()));
  const ResearchFile file = must(read_research_file(archive));
  EXPECT_EQ(file.id, "r1");
  EXPECT_EQ(file.name, "Study");
  // dump() keeps the JSON quotes, so the expected ids carry quotes of their own.
  auto ids = [&](const char* table, const char* key = "_id") {
    std::vector<std::string> out;
    for (const auto& row : must(file.contents->table_rows(table))) out.push_back(row.at(key).dump());
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(ids("pages"), (V{"\"pg1\""}));
  EXPECT_EQ(ids("charts"), (V{"\"ch1\""}));
  EXPECT_EQ(ids("attributes"), V{});
  EXPECT_EQ(ids("products"), (V{"\"pr1\""}));
  EXPECT_EQ(ids("values"), (V{"\"v3\""}));
  // Rows come out by seq, not in the order inserted (2, 1, 3), and US2 with seq 1 is gone. The
  // remaining seq values are not renumbered, and the null deletedAt is not written.
  EXPECT_EQ(table_text(file, "patents"),
            R"({"added_at":10,"corpus":"cached","pub":"US1","seq":2}{"added_at":12,"corpus":"missing","pub":"US3","seq":3})");
  EXPECT_FALSE(file.contents->has_table("papers"));  // its only row is removed: no entry
  EXPECT_FALSE(file.contents->has_table("standards"));
  // Content that does not parse is exported as a JSON string, while content that does is nested as
  // a value with its keys sorted.
  EXPECT_EQ(table_text(file, "snapshots"),
            R"({"content":"not json","key":"n1","version":1}{"content":{"a":[1],"z":1},"key":"n1","version":2})");
  // Broken steps become an empty array and a broken clientId becomes null, so a damaged column
  // does not cost the whole row.
  EXPECT_EQ(table_text(file, "deltas"),
            R"({"clientId":"c1","key":"n1","steps":[],"version":1}{"clientId":null,"key":"n1","steps":[{"s":1}],"version":2})");
  std::string events;  // a reader drops the null line, so look at the entry itself
  ASSERT_TRUE(read_zip_entries_for_test(archive, "events.ndjson", events));
  // The unreadable event e1 still takes a line, and it comes first although e2 was inserted before
  // it.
  EXPECT_EQ(events, "null\n{\"id\":\"e2\"}\n");
  EXPECT_EQ(ids("media", "path"), (V{"\"files/photo.png\"", "\"files/photo-2.png\"", "\"files/photo-3.png\""}));
  EXPECT_EQ(file.contents->attachment_count(), 3u);
  EXPECT_EQ(must(file.contents->attachment("files/photo-3.png")), bytes_of("PNG"));
}

// Names with NUL bytes and names beyond a zip name's length each get an entry of their
// own that holds their bytes; the stored name is kept.
TEST_F(ArchiveExport, AttachmentNamesAZipCannotHoldKeepTheirBytes) {
  using namespace std::string_literals;
  // The reader refuses an archive without a database row, so this one is needed to read the export
  // back.
  must_ok(db().execute_batch("INSERT INTO databases (id, doc) VALUES ('r1', '{\"_id\":\"r1\"}')"));
  // The s suffix keeps the NUL bytes: as plain C strings the first two names would both end at
  // "x". The third is longer than the 65,535 bytes a zip's 16-bit name length can express, and
  // "x_a.png" is what the first would become if its NUL were simply replaced by an underscore.
  const std::vector<std::pair<std::string, std::string>> media = {
      {"x\0a.png"s, "first"}, {"x\0b.png"s, "second"}, {std::string(70'000, 'n') + ".pdf", "long"},
      {"x_a.png", "plain"}};
  int key = 0;
  for (const auto& [name, bytes] : media) {
    must(db().execute("INSERT INTO media (key, name, mime, bytes, created_at) VALUES (?1, ?2, '', ?3, 1)",
                      {"m" + std::to_string(key++), name, bytes_of(bytes)}));
  }
  const Bytes archive = must(export_research_file(db()));
  const ResearchFile file = must(read_research_file(archive));
  const auto lines = must(file.contents->table_rows("media"));
  ASSERT_EQ(lines.size(), media.size());
  std::set<std::string> paths;
  for (const auto& line : lines) {
    const std::string path = line.at("path").get<std::string>();
    // The digits after "m" are the index into media, so the check does not depend on the order of
    // the exported lines.
    const std::size_t row = std::stoul(line.at("key").get<std::string>().substr(1));
    paths.insert(path);
    EXPECT_EQ(line.at("name").get<std::string>(), media[row].first);
    EXPECT_LE(path.size(), kFilesPrefix.size() + kMaxAttachmentNameBytes) << row;
    EXPECT_EQ(must(file.contents->attachment(path)), bytes_of(media[row].second)) << path;
  }
  // A set drops duplicates, so equal sizes prove that no two rows share a path.
  EXPECT_EQ(paths.size(), media.size());
  // Exported twice: a database holding such names can always be backed up again.
  EXPECT_TRUE(export_research_file(db()).ok());
}

TEST_F(ArchiveExport, LinesAreSortedCompactJson) {
  seed();
  const Bytes archive = must(export_research_file(db()));
  std::string values;
  ASSERT_TRUE(read_zip_entries_for_test(archive, "values.ndjson", values));
  EXPECT_EQ(values, "{\"_id\":\"v3\",\"attribute\":\"name\",\"record\":\"pr1\",\"value\":\"caf\xC3\xA9\"}\n");
}

TEST_F(ArchiveExport, ManifestAndReadmeFollowThePaperFlag) {
  seed();
  std::string manifest, readme;
  Bytes archive = must(export_research_file(db()));
  ASSERT_TRUE(read_zip_entries_for_test(archive, "manifest.json", manifest));
  ASSERT_TRUE(read_zip_entries_for_test(archive, "README.md", readme));
  EXPECT_EQ(readme.size(), 2098u);
  auto parsed = nlohmann::ordered_json::parse(manifest);
  EXPECT_EQ(parsed["entries"].size(), 12u);
  EXPECT_EQ(parsed["schemaVersion"], "2");
  // ordered_json compares members in sequence, so this also fixes id before name.
  EXPECT_EQ(parsed["database"], (nlohmann::ordered_json{{"id", "r1"}, {"name", "Study"}}));
  EXPECT_EQ(parsed["entries"]["files"], 3);
  EXPECT_EQ(parsed["entries"]["values.ndjson"], 1);
  EXPECT_EQ(manifest.back(), '\n');
  // The 31 characters end just after r1, enough to pin the two-space indent and database as the
  // first key.
  EXPECT_EQ(manifest.substr(0, 31), "{\n  \"database\": {\n    \"id\": \"r1");

  // The only seeded paper is removed, so this is the first live one. It adds one manifest entry,
  // 12 to 13, and makes the readme 285 bytes longer.
  must_ok(db().execute_batch("INSERT INTO papers (seq, id, added_at, corpus) VALUES (2, 'p2', 1, 'cached')"));
  archive = must(export_research_file(db()));
  ASSERT_TRUE(read_zip_entries_for_test(archive, "manifest.json", manifest));
  ASSERT_TRUE(read_zip_entries_for_test(archive, "README.md", readme));
  EXPECT_EQ(readme.size(), 2383u);
  parsed = nlohmann::ordered_json::parse(manifest);
  EXPECT_EQ(parsed["entries"].size(), 13u);
  EXPECT_EQ(parsed["entries"]["papers.ndjson"], 1);
}

TEST_F(ArchiveExport, EmptyDatabaseIsUntitledAndUnreadable) {
  const Bytes archive = must(export_research_file(db()));
  std::string manifest;
  ASSERT_TRUE(read_zip_entries_for_test(archive, "manifest.json", manifest));
  auto parsed = nlohmann::ordered_json::parse(manifest);
  EXPECT_EQ(parsed["database"], (nlohmann::ordered_json{{"id", ""}, {"name", kUntitled}}));
  auto read = read_research_file(archive);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), store::StoreError::io("not a Vantrelo research file"));
}

// Unlike a damaged event or snapshot, a page whose doc does not parse fails the export. The
// missing database row is not the cause, since an empty database exports without error.
TEST_F(ArchiveExport, ADocumentThatIsNotJsonStopsTheExport) {
  must_ok(db().execute_batch("INSERT INTO pages (id, doc) VALUES ('x', 'not json')"));
  auto archive = export_research_file(db());
  ASSERT_FALSE(archive.ok());
  EXPECT_EQ(archive.error().kind, store::StoreError::Kind::Io);
}

// The archive streams to its destination through a part file renamed at the end: a
// failed export leaves what was there before, and no part or scratch file stays.
TEST_F(ArchiveExport, WritesToItsDestinationThroughAPartFile) {
  seed();
  const std::filesystem::path out = dir_ / "out";
  const std::filesystem::path destination = out / "study.zip";
  std::filesystem::create_directories(out);
  must_ok(write_research_file(db(), destination, dir_ / "scratch"));
  std::ifstream in(destination, std::ios::binary);
  const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(must(read_research_file(written)).id, "r1");
  // The one entry is study.zip; a part file left beside it would make two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 1);
  // is_empty throws on a path that does not exist, so the scratch directory itself has to remain.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "scratch"));

  // This page makes the second export fail, and the archive from the first has to survive at the
  // same destination.
  must_ok(db().execute_batch("INSERT INTO pages (id, doc) VALUES ('x', 'not json')"));
  ASSERT_FALSE(write_research_file(db(), destination, dir_ / "scratch").ok());
  EXPECT_EQ(std::filesystem::file_size(destination), written.size());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "scratch"));
}

// The export reads one snapshot on its own connection: a writer that holds its
// transaction open meanwhile neither blocks it nor shows in it.
TEST_F(ArchiveExport, ReadsOneSnapshotBesideAnOpenWriter) {
  seed();
  auto writer = must(store::sqlite::Connection::open(dir_ / "db.sqlite"));
  auto open = must(writer.transaction());
  // The insert has to stay uncommitted until the export has returned; committed earlier, pr9 would
  // rightly appear in the archive.
  must(writer.execute("INSERT INTO products (id, doc) VALUES ('pr9', '{\"_id\":\"pr9\"}')"));
  auto reader = must(store::sqlite::Connection::open(dir_ / "db.sqlite", store::sqlite::Connection::Mode::ReadOnly));
  const Bytes archive = must(export_research_file(reader, dir_ / "scratch"));
  // The commit has to succeed as well, so the finished export may not leave a lock that stops the
  // writer.
  must_ok(open.commit());
  const ResearchFile file = must(read_research_file(archive));
  EXPECT_EQ(table_text(file, "products"), R"({"_id":"pr1","name":"Kept"})");
}

TEST(DosTime, UtcFieldsAndTheEpochFallback) {
  // The date packs years since 1980, month and day, so the fallback 33 is 1980-01-01 with time 0.
  EXPECT_EQ(dos_time_of(0), (DosTime{0, (1 << 5) | 1}));  // 1970 cannot be held
  // 2024-03-05 06:07:09 UTC: seconds are halved.
  EXPECT_EQ(dos_time_of(1709618829), (DosTime{(6 << 11) | (7 << 5) | 4, ((2024 - 1980) << 9) | (3 << 5) | 5}));
}

}  // namespace

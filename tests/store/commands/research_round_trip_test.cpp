// A research database exported and imported again into a fresh data folder, as the
// commands do it: the archive streamed to a file, then imported from that file in
// place and from its bytes. Small-scale copies of the round trips of
// scripts/archive-caps (gigabytes of attachments, a note body of tens of MB).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>

#include "base/text/base64.h"
#include "store/bundle/archive_source.h"
#include "store/commands/mutate_command.h"
#include "store/commands/registry_commands.h"
#include "store/commands/research_file_commands.h"
#include "store/state/import_research_file.h"
#include "store/state/startup.h"
#include "store/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace cmd = store::commands;
using Bytes = std::vector<uint8_t>;
using Json = nlohmann::ordered_json;

// Six attachments of 1 MiB each, stored under the keys m0 to m5. With one digit in each key, text
// order and numeric order agree.
constexpr int kAttachments = 6;
constexpr std::size_t kAttachmentBytes = std::size_t{1} << 20;
// Base64 turns each 3 bytes into 4 characters, so these 3145728 bytes become 4194304 characters of
// note text, with no padding since the size divides by 3.
constexpr std::size_t kNoteImageBytes = std::size_t{3} << 20;

// The same size and seed give the same bytes on each run, so a failure can be repeated. The output
// is noise that hardly compresses, which the check on the archive's size relies on.
Bytes random_bytes(std::size_t size, uint64_t seed) {
  std::mt19937_64 random(seed);
  Bytes bytes(size);
  for (std::size_t at = 0; at < size; at += 8) {
    const uint64_t word = random();
    // The last copy is cut to the bytes that remain: for size 10 the second round starts at 8 and
    // copies 2 bytes, where a full word would write past the end.
    std::memcpy(bytes.data() + at, &word, std::min<std::size_t>(8, size - at));
  }
  return bytes;
}

// A note body holding one picture as a data URL, in the sorted compact form the import
// writes back.
std::string note_body() {
  const Bytes image = random_bytes(kNoteImageBytes, 99);
  const std::string url =
      "data:image/png;base64," + base::encode_base64(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  // nlohmann::json keeps object keys sorted, so the text has "content" before "type" although they
  // are listed the other way round here. The test compares the body as exact text, so an
  // ordered_json in this place would give a different string.
  return nlohmann::json{{"type", "doc"},
                        {"content", nlohmann::json::array({{{"type", "image"}, {"attrs", {{"src", url}}}}})}}
      .dump();
}

// Each media row's key and bytes, and each snapshot's key and content, in key order.
struct Contents {
  std::vector<std::pair<std::string, Bytes>> media;
  std::vector<std::pair<std::string, std::string>> snapshots;
  // Equality goes element by element and minds the order, which is why both queries sort by key.
  bool operator==(const Contents&) const = default;
};

// Reads both tables through the state's own database access. A failed read is recorded as a test
// failure, but the rows gathered so far are still returned and the caller goes on.
Contents contents_of(store::state::StoreState& state, const std::string& id) {
  Contents contents;
  auto read = state.with_database(id, [&](store::sqlite::Connection& db) -> store::Result<void> {
    TRY_ASSIGN(auto media, db.prepare("SELECT key, bytes FROM media ORDER BY key"));
    TRY_VOID(media.for_each({}, [&](const store::sqlite::Row& row) -> store::Result<void> {
      TRY_ASSIGN(auto key, row.text(0));
      TRY_ASSIGN(auto bytes, row.blob(1));
      contents.media.emplace_back(std::move(key), std::move(bytes));
      return base::Ok();
    }));
    TRY_ASSIGN(auto snapshots, db.prepare("SELECT key, content FROM snapshots ORDER BY key"));
    return snapshots.for_each({}, [&](const store::sqlite::Row& row) -> store::Result<void> {
      TRY_ASSIGN(auto key, row.text(0));
      TRY_ASSIGN(auto content, row.text(1));
      contents.snapshots.emplace_back(std::move(key), std::move(content));
      return base::Ok();
    });
  });
  EXPECT_TRUE(read.ok()) << read.error().message;
  return contents;
}

Bytes file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators pass on each raw byte, whitespace included. A file that cannot be
  // opened gives an empty vector, not an error.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(ResearchRoundTrip, AttachmentsAndALargeNoteComeBackWholeInAFreshDataFolder) {
  store::testing::TempDir dir;
  auto source = store::state::new_store_state(dir / "source");
  cmd::ChangeEmitter ignore = [](const cmd::StoreChanged&) {};
  auto created = cmd::local_db_create(*source, ignore, "Round trip", "org");
  ASSERT_TRUE(created.ok());
  // The source chooses the id when it creates the database. The import has to bring back this same
  // id, not a new one.
  const std::string id = (*created)["id"];
  const std::string body = note_body();
  // The note goes in through the mutation command, while the attachments below are written
  // straight into the table.
  auto noted = cmd::local_mutate(*source, ignore,
                                 {id, "notes:submitSnapshot", Json{{"id", "note-1"}, {"version", 1}, {"content", body}},
                                  true, {}, {}});
  ASSERT_TRUE(noted.ok()) << noted.error().message;
  auto filled = source->with_database(id, [&](store::sqlite::Connection& db) -> store::Result<void> {
    for (int i = 0; i < kAttachments; ++i) {
      // The index doubles as the seed, so each attachment has bytes of its own and two that
      // changed places would not compare equal.
      TRY_VOID(db.execute_cached(
          "INSERT INTO media (key, name, mime, bytes, created_at) VALUES (?1, 'scan.png', 'image/png', ?2, 1)",
          {"m" + std::to_string(i), random_bytes(kAttachmentBytes, i)}));
    }
    return base::Ok();
  });
  ASSERT_TRUE(filled.ok()) << filled.error().message;
  // The source is checked before the export: without the two assertions below, an empty source and
  // an empty import would count as a match.
  const Contents expected = contents_of(*source, id);
  ASSERT_EQ(expected.media.size(), std::size_t{kAttachments});
  ASSERT_EQ(expected.snapshots, (std::vector<std::pair<std::string, std::string>>{{"note-1", body}}));

  const fs::path archive = dir / "saved" / "Round trip.zip";
  fs::create_directories(archive.parent_path());
  auto written = store::state::write_database_export(*source, id, archive);
  ASSERT_TRUE(written.ok()) << written.error().message;
  // A lower bound of 6 * 1048576 = 6291456 bytes, which holds because random bytes do not shrink
  // when packed.
  EXPECT_GT(fs::file_size(archive), kAttachments * kAttachmentBytes);

  const Bytes bytes = file_bytes(archive);
  struct Way {
    const char* name;
    // A callable, so that each archive source is made inside the loop, just before its import, and
    // a failure to open is reported under its name. The lambdas hold the path and the bytes by
    // reference, so both must outlive the loop.
    std::function<store::Result<store::bundle::ArchiveSource>()> source;
  };
  const Way ways[] = {
      {"picked file", [&] { return store::bundle::ArchiveSource::open_file(archive); }},
      {"bytes", [&]() -> store::Result<store::bundle::ArchiveSource> { return store::bundle::ArchiveSource(bytes); }},
  };
  for (const Way& way : ways) {
    // Each way imports into a folder of its own, so the second import cannot meet the database
    // left by the first.
    auto target = store::state::new_store_state(dir / (std::string("fresh ") + way.name));
    auto from = way.source();
    ASSERT_TRUE(from.ok()) << way.name;
    std::vector<cmd::StoreChanged> notices;
    auto entry = cmd::local_db_import_bundle(*target, [&](const cmd::StoreChanged& c) { notices.push_back(c); }, *from);
    ASSERT_TRUE(entry.ok()) << way.name << ": " << entry.error().message;
    EXPECT_EQ((*entry)["id"], id) << way.name;
    EXPECT_EQ((*entry)["name"], "Round trip") << way.name;
    // Exactly one notice is expected, for the imported id and with its flag true; a second notice
    // for the same import would fail here.
    EXPECT_EQ(notices, (std::vector<cmd::StoreChanged>{{id, true}})) << way.name;
    EXPECT_TRUE(contents_of(*target, id) == expected) << way.name;
  }
}

}  // namespace

// Column reads (cached, offline, empty, fresh) and revalidation (conditional
// requests, changed columns, the throttle), and the status of a database.
#include <gtest/gtest.h>

#include <fstream>

#include "columnar/commands/columnar_get_column.h"
#include "columnar/commands/columnar_revalidate.h"
#include "columnar/commands/columnar_status.h"
#include "columnar/commands/columnar_sync_manifest.h"
#include "columnar/record_files.h"
#include "columnar/commands/command_fixture.h"

namespace {

using namespace columnar;
using namespace columnar::commands;
using columnar::testing::Reply;
using columnar::testing::Request;
using columnar::testing::zlib_of;
namespace fs = std::filesystem;

// Runs the column commands against the fixture's loopback server, then looks at what came back,
// how often the server was asked and what lies on disk. ReadTest reads single columns, mostly from
// version 1 of one database; a request count that stays put shows that the cache answered.
// RevalidateTest first syncs four columns so that files and tags exist, then asks the server about
// them again. Serving a path a second time replaces its answer, which is how a test makes a column
// change between two calls.
class ReadTest : public columnar::testing::CommandTest {
 protected:
  // Without a url the cache is the sole source, so a miss shows as offline instead of being
  // repaired by a download.
  CacheResult<std::vector<std::uint8_t>> read(const std::string& attribute, bool with_url = true, bool fresh = false) {
    std::optional<std::string> url;
    if (with_url) url = server_.url("/" + attribute);
    return columnar_get_column(state_, ColumnRead{"db", 1, attribute, "key/" + attribute, url, fresh});
  }
  fs::path gen() { return generation_dir(state_.root(), "db", 1); }
};

TEST_F(ReadTest, CachedColumnsAnswerOfflineAndUncachedOnesDoNot) {
  serve_column("/a", "cells of a");
  auto first = read("a");
  ASSERT_TRUE(first.ok());
  // The bytes come back still compressed, just as the server sent them.
  EXPECT_EQ(std::string(first->begin(), first->end()), zlib_of("cells of a"));
  auto meta = read_generation_meta(gen());
  EXPECT_EQ((*meta)->attributes.size(), 1u);
  EXPECT_FALSE((*meta)->complete);

  server_.stop();
  auto cached = read("a", false);
  ASSERT_TRUE(cached.ok());
  EXPECT_EQ(std::string(cached->begin(), cached->end()), zlib_of("cells of a"));
  EXPECT_EQ(read("b").error(), ColumnarError::offline("b"));
  // The meta still lists the column, yet without its file that is a miss.
  fs::remove(entry_file(gen(), "a"));
  EXPECT_EQ(read("a", false).error(), ColumnarError::offline("a"));
  // The attribute becomes part of a file name, so one that would climb out of the generation
  // folder is refused as such, even with the server stopped.
  EXPECT_EQ(read("../x").error(), ColumnarError::io("invalid path segment: ../x"));
}

TEST_F(ReadTest, ADamagedCachedFileIsFetchedAgainAndNeverServed) {
  serve_column("/a", "cells of a, long enough to cut");
  const std::string sound = zlib_of("cells of a, long enough to cut");
  ASSERT_TRUE(read("a").ok());
  fs::resize_file(entry_file(gen(), "a"), sound.size() / 2);
  auto again = read("a");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(std::string(again->begin(), again->end()), sound);
  EXPECT_EQ(server_.count("/a"), 2u);
  EXPECT_EQ(fs::file_size(entry_file(gen(), "a")), sound.size());

  // A sound stream with four bytes after it counts as damage too: the file is longer than the meta
  // says.
  std::ofstream(entry_file(gen(), "a"), std::ios::binary | std::ios::app) << "tail";
  EXPECT_EQ(read("a", false).error(), ColumnarError::offline("a"));
}

// Damage that keeps the size (bytes written over, one byte flipped) fails the checksum
// the meta keeps: a miss, fetched again, never served.
TEST_F(ReadTest, DamageOfTheSameSizeIsAMissThatHeals) {
  serve_column("/a", "cells of a, long enough to damage");
  const std::string sound = zlib_of("cells of a, long enough to damage");
  ASSERT_TRUE(read("a").ok());
  // First, middle and last byte: the zlib header, the packed data and the Adler-32 trailer.
  for (std::size_t at : {std::size_t{0}, sound.size() / 2, sound.size() - 1}) {
    std::string damaged = sound;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    std::ofstream(entry_file(gen(), "a"), std::ios::binary | std::ios::trunc) << damaged;
    // Asked without a url first, while the damage is still in place; the read with a url then
    // replaces the file.
    EXPECT_EQ(read("a", false).error(), ColumnarError::offline("a")) << at;
    auto healed = read("a");
    ASSERT_TRUE(healed.ok()) << at;
    EXPECT_EQ(std::string(healed->begin(), healed->end()), sound) << at;
  }
  // One first download plus one for each damaged position, 1 + 3; the reads without a url do not
  // reach the server.
  EXPECT_EQ(server_.count("/a"), 4u);
}

// A device-local column comes from no storage: a read that finds it unusable asks for
// the rebuild of its database segment, and answers offline meanwhile.
TEST_F(ReadTest, AnUnusableLocalColumnAsksForARebuild) {
  std::vector<std::string> requested;
  state_.set_local_rebuild_requester([&](const std::string& segment) { requested.push_back(segment); });
  // Nothing is stored for this segment, so both calls miss; the key alone tells them apart, its
  // local/ prefix marking a column made on the device.
  auto local = [&](const std::string& key) {
    return columnar_get_column(state_, ColumnRead{"db_paper", 3, "title", key, std::nullopt, false});
  };
  EXPECT_EQ(local("local/db_paper/3/title").error(), ColumnarError::offline("title"));
  EXPECT_EQ(requested, std::vector<std::string>{"db_paper"});
  EXPECT_EQ(local("key/title").error(), ColumnarError::offline("title"));  // a cloud column: nothing to rebuild
  EXPECT_EQ(requested.size(), 1u);
}

TEST_F(ReadTest, EmptyColumnsAreRememberedUntilAFreshRead) {
  server_.on("/e", [](const Request&, Reply& r) { r.send(404, ""); });
  EXPECT_EQ(read("e").error(), ColumnarError::empty());
  // The 404 was written down as an empty column, so this second read is answered from the meta and
  // the count stays at 1.
  EXPECT_EQ(read("e").error(), ColumnarError::empty());
  EXPECT_EQ(server_.count("/e"), 1u);
  serve_column("/e", "now there");
  // The last argument asks for a fresh read, which passes over the empty mark; the download then
  // clears that mark.
  EXPECT_TRUE(read("e", true, true).ok());
  EXPECT_EQ(server_.count("/e"), 2u);
  EXPECT_FALSE((*read_generation_meta(gen()))->attributes.at("e").empty);
}

TEST_F(ReadTest, UnexpectedAnswersAreHttpErrors) {
  // With nothing cached, a 304 has no bytes to stand for, so it is an error and not a success.
  server_.on("/n", [](const Request&, Reply& r) { r.send(304, ""); });
  server_.on("/p", [](const Request&, Reply& r) { r.send(200, "plain"); });
  server_.on("/x", [](const Request&, Reply& r) { r.send(403, ""); });
  EXPECT_EQ(read("n").error(), ColumnarError::http(304, "unexpected 304 for n"));
  EXPECT_EQ(read("p").error(), ColumnarError::http(200, "zlib validation failed for p"));
  EXPECT_EQ(read("x").error(), ColumnarError::url_expired());
  // Unlike a 404, none of these answers is remembered.
  EXPECT_FALSE(fs::exists(gen() / "meta.json"));
}

TEST_F(ReadTest, StatusOfNeverAndOfOnceSyncedDatabases) {
  auto never = columnar_status(state_, "db");
  ASSERT_TRUE(never.ok());
  EXPECT_EQ(never->dump(),
            R"({"currentVersion":null,"previousVersion":null,"complete":false,"lastSyncedAt":null,)"
            R"("lastRevalidatedAt":null,"totalBytes":0})");
  serve_column("/index", "x");
  ASSERT_TRUE(columnar_sync_manifest(state_, "db", 1, {entry("index")}, {}, sink())->complete);
  auto synced = columnar_status(state_, "db");
  ASSERT_TRUE(synced.ok());
  EXPECT_EQ((*synced)["currentVersion"], 1);
  EXPECT_EQ((*synced)["complete"], true);
  EXPECT_EQ((*synced)["snapshot"]["entries"][0]["key"], "key/index");
  std::uint64_t files = 0;
  // The total covers the files in the generation folder, meta.json included, not just the columns.
  for (const auto& f : fs::directory_iterator(gen())) files += fs::file_size(f.path());
  EXPECT_EQ((*synced)["totalBytes"], files);
}

class RevalidateTest : public columnar::testing::CommandTest {
 protected:
  void SetUp() override {
    serve_column("/index", "x");
    // Answers 304 just for the tag it gave out, so a request without that tag gets the whole
    // column.
    server_.on("/status", [](const Request& q, Reply& r) {
      if (q.headers.count("if-none-match") && q.headers.at("if-none-match") == "\"s1\"") return r.send(304, "");
      r.send(200, zlib_of("status"), {"ETag: \"s1\""});
    });
    serve_column("/legal_events", "events v1", "\"l1\"");
    serve_column("/title", "title");
    entries_ = {entry("index"), entry("status"), entry("legal_events"), entry("title")};
    // The sync stores the tags that later conditional requests send; its own events are cleared so
    // that a test sees those of the revalidation.
    ASSERT_TRUE(columnar_sync_manifest(state_, "db", 1, entries_, {}, sink())->complete);
    clear_events();
  }
  CacheResult<nlohmann::ordered_json> revalidate(bool force, std::int64_t version = 1) {
    return columnar_revalidate(state_, "db", version, entries_, force, sink());
  }
  std::vector<ManifestEntry> entries_;
};

TEST_F(RevalidateTest, UnchangedColumnsAnswer304AndNewTagsReplace) {
  auto unchanged = revalidate(true);
  ASSERT_TRUE(unchanged.ok());
  // Both revalidated columns asked; legal_events was served with its tag again: 200.
  EXPECT_EQ((*unchanged)["checked"], 2);
  serve_column("/legal_events", "events v2", "\"l2\"");
  auto changed = revalidate(true);
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(changed->dump(), R"({"checked":2,"changed":["legal_events"],"throttled":false})");
  auto events = events_of("columnChanged");
  ASSERT_FALSE(events.empty());
  // The first pass also received legal_events whole, so the last event is the one with the new
  // tag. The quotes belong to the tag and are kept.
  EXPECT_EQ(events.back().dump(), R"({"type":"columnChanged","attribute":"legal_events","etag":"\"l2\""})");
  auto meta = read_generation_meta(generation_dir(state_.root(), "db", 1));
  EXPECT_EQ((*meta)->attributes.at("legal_events").etag, "\"l2\"");
  EXPECT_TRUE((*meta)->last_revalidated_at.has_value());
  // The tag sent is the one stored before this pass, l1, not the one that came back.
  EXPECT_EQ(server_.requests().back().headers.at("if-none-match"), "\"l1\"");
  EXPECT_EQ(server_.count("/title"), 1u);

  // A forced pass is not held back itself, but it starts the throttle for the unforced one after
  // it.
  auto throttled = revalidate(false);
  EXPECT_EQ(throttled->dump(), R"({"checked":0,"changed":[],"throttled":true})");
}

// A "not modified" must not keep a damaged file: it is asked for without its tag.
TEST_F(RevalidateTest, ADamagedFileIsFetchedWhole) {
  const fs::path status = entry_file(generation_dir(state_.root(), "db", 1), "status");
  fs::resize_file(status, 3);
  auto checked = revalidate(true);
  ASSERT_TRUE(checked.ok());
  // (legal_events is served whole whatever it is asked: it changes every time)
  EXPECT_EQ((*checked)["changed"], nlohmann::ordered_json::array({"status", "legal_events"}));
  // A pass asks for status and then legal_events, so the last request but one is that for status.
  EXPECT_FALSE(server_.requests()[server_.requests().size() - 2].headers.count("if-none-match"));
  EXPECT_EQ(fs::file_size(status), zlib_of("status").size());
  auto again = revalidate(true);
  EXPECT_EQ((*again)["changed"], nlohmann::ordered_json::array({"legal_events"}));
}

TEST_F(RevalidateTest, AGenerationWithoutMetaChecksNothingYetThrottles) {
  EXPECT_EQ(revalidate(false, 9)->dump(), R"({"checked":0,"changed":[],"throttled":false})");
  EXPECT_FALSE(fs::exists(generation_dir(state_.root(), "db", 9)));
  // The call for version 9 holds back this one for version 1, so the throttle is not kept per
  // version.
  EXPECT_EQ((*revalidate(false))["throttled"], true);
}

}  // namespace

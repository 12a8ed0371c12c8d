// The manifest sync against a scripted storage server: order and concurrency, the
// outcome of each kind of answer, progress, completion and promotion, and syncs and
// reads of one generation running at once.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "columnar/collection.h"
#include "columnar/commands/columnar_get_column.h"
#include "columnar/commands/columnar_sync_manifest.h"
#include "columnar/commands/progress_reporter.h"
#include "columnar/record_files.h"
#include "columnar/commands/command_fixture.h"

namespace {

using namespace columnar;
using namespace columnar::commands;
using columnar::testing::Reply;
using columnar::testing::Request;
namespace fs = std::filesystem;

// Syncs whole manifests into generations of one database and compares the returned counts with the
// events, the requests the server saw and the files left behind. Two plain tests cover the fetch
// order and the progress steps without a server. The others script an answer per column, call
// sync() and then read meta.json and the database state back. Pauses in the handlers hold
// downloads open, so that the limit on parallel requests and the sharing between threads can be
// observed. Handlers run beside the test's own thread, so flags they set are atomic.
class SyncTest : public columnar::testing::CommandTest {
 protected:
  CacheResult<SyncResult> sync(std::int64_t version, const std::vector<ManifestEntry>& entries,
                               const std::vector<std::string>& prefetch = {}) {
    return columnar_sync_manifest(state_, "db", version, entries, prefetch, sink());
  }
  fs::path gen(std::int64_t version) { return generation_dir(state_.root(), "db", version); }
};

// The index goes first wherever it stands, then the prefetch names in their own order, then the
// rest as the manifest has them. A prefetch name the manifest lacks or that comes twice adds
// nothing.
TEST(SyncOrder, IndexThenPrefetchThenManifestOrderEachOnce) {
  std::vector<ManifestEntry> entries = {{"a", "1", {}}, {"index", "2", {}}, {"b", "3", {}},
                                        {"c", "4", {}}, {"a", "5", {}}};
  std::vector<std::string> names;
  // Attribute and key are joined to show which duplicate survived: a1 stays and a5 is dropped, so
  // the first entry wins.
  for (const auto& e : sync_fetch_order(entries, {"b", "missing", "b"})) names.push_back(e.attribute + e.key);
  EXPECT_EQ(names, (std::vector<std::string>{"index2", "b3", "a1", "c4"}));
}

TEST(SyncProgress, OneEventPerStep) {
  std::vector<std::uint64_t> seen;
  auto report = progress_reporter(
      [&](const ColumnarEvent& e) { seen.push_back(std::get<ProgressEvent>(e).fetched_bytes); }, "a");
  // With a step of 262144 bytes, 262143 is one short and 262144 reports. 400000 is just 137856
  // further on and stays silent; 524288 is a full step past the last report.
  for (std::uint64_t received : {100000, 262143, 262144, 400000, 524288}) report(received, std::nullopt);
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{262144, 524288}));
}

TEST_F(SyncTest, IndexAloneFirstThenAtMostFourAtOnceThenComplete) {
  std::atomic<bool> index_alone{false};
  server_.on("/index", [&](const Request&, Reply& r) {
    r.pause(std::chrono::milliseconds(150));
    // The pause before this check gives any request sent alongside the index time to arrive and be
    // counted.
    index_alone = server_.requests().size() == 1;
    r.send(200, columnar::testing::zlib_of("A\nB"));
  });
  std::vector<ManifestEntry> entries;
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) {
    std::string body = columnar::testing::zlib_of(name);
    // The body is captured by value because the handler runs long after this loop's string is
    // gone.
    server_.on(std::string("/") + name, [body](const Request&, Reply& r) {
      r.pause(std::chrono::milliseconds(200));
      r.send(200, body);
    });
    entries.push_back(entry(name));
  }
  // Placed third on purpose: the index must be fetched first because of its name, not its
  // position.
  entries.insert(entries.begin() + 2, entry("index"));

  auto result = sync(4, entries, {"f"});
  ASSERT_TRUE(result.ok()) << display_columnar_error(result.error());
  EXPECT_EQ(result->to_json().dump(),
            R"({"exportVersion":4,"complete":true,"fetched":8,"fromCache":0,"empty":0,"errors":0})");
  EXPECT_TRUE(index_alone);
  EXPECT_EQ(server_.requests().front().path, "/index");
  // Four is the rule. The lower bound just proves that downloads overlap, since reaching four at
  // one moment depends on timing.
  EXPECT_LE(server_.max_in_flight(), 4);
  EXPECT_GE(server_.max_in_flight(), 2);
  EXPECT_EQ(events_of("attributeComplete").size(), 8u);
  ASSERT_EQ(events_of("generationComplete").size(), 1u);
  // The complete generation has become the current one, and there is no previous one yet.
  EXPECT_EQ(*read_db_state(state_.root(), "db"), (DbState{4, std::nullopt}));
  auto meta = read_generation_meta(gen(4));
  EXPECT_TRUE((*meta)->complete);
  EXPECT_TRUE((*meta)->last_synced_at.has_value());

  // A second sync asks for nothing and finds the generation complete again.
  const auto asked = server_.requests().size();
  clear_events();
  auto again = sync(4, entries, {"f"});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->to_json().dump(),
            R"({"exportVersion":4,"complete":true,"fetched":0,"fromCache":8,"empty":0,"errors":0})");
  EXPECT_EQ(server_.requests().size(), asked);
  // Completion is announced again even though nothing was downloaded.
  EXPECT_EQ(events_of("generationComplete").size(), 1u);
}

TEST_F(SyncTest, ProgressOfALargeColumnComesInSteps) {
  // The compressed size is what progress counts, so the stream is built to an exact length: 600000
  // holds two steps of 262144 but not three, hence two events.
  const std::string big = columnar::testing::zlib_stream_of_size(600000);
  ASSERT_EQ(big.size(), 600000u);
  // Six separate writes with pauses let the body arrive bit by bit, so that progress can be seen
  // on the way.
  server_.on("/big", [&](const Request&, Reply& r) {
    r.write("HTTP/1.1 200 OK\r\nContent-Length: 600000\r\n\r\n");
    for (int i = 0; i < 6; ++i) {
      r.write(big.substr(static_cast<std::size_t>(i) * 100000, 100000));
      r.pause(std::chrono::milliseconds(20));
    }
  });
  serve_column("/index", "x");
  // Even uncompressed, 200000 bytes stay below one step, so this column reports no progress.
  serve_column("/small", std::string(200000, 's'));
  auto result = sync(1, {entry("index"), entry("big"), entry("small")});
  ASSERT_TRUE(result.ok());
  auto progress = events_of("progress");
  ASSERT_EQ(progress.size(), 2u);
  std::uint64_t last = 0;
  for (const auto& p : progress) {
    EXPECT_EQ(p["attribute"], "big");
    EXPECT_EQ(p["totalBytes"], 600000);
    // At least a step, not exactly one: an event falls on the first report past the mark, and
    // where that lies depends on how the bytes arrive.
    EXPECT_GE(p["fetchedBytes"].get<std::uint64_t>(), last + kProgressStepBytes);
    last = p["fetchedBytes"].get<std::uint64_t>();
  }
  bool big_complete = false;
  for (const auto& e : events_of("attributeComplete")) {
    if (e["attribute"] == "big") big_complete = e["bytes"] == 600000;
  }
  EXPECT_TRUE(big_complete);
}

TEST_F(SyncTest, EachKindOfAnswer) {
  serve_column("/index", "x");
  server_.on("/gone", [](const Request&, Reply& r) { r.send(404, ""); });
  server_.on("/s500", [](const Request&, Reply& r) { r.send(500, "boom"); });
  server_.on("/s304", [](const Request&, Reply& r) { r.send(304, ""); });
  server_.on("/s403", [](const Request&, Reply& r) { r.send(403, ""); });
  server_.on("/plain", [](const Request&, Reply& r) { r.send(200, "not zlib"); });
  std::vector<ManifestEntry> entries = {entry("index"), entry("gone"),
                                        {"s500", "k", server_.url("/s500")},
                                        {"s304", "k", server_.url("/s304")},
                                        {"s403", "k", server_.url("/s403")},
                                        {"plain", "k", server_.url("/plain")},
                                        {"nourl", "k", std::nullopt}};
  auto result = sync(2, entries);
  // Columns that fail do not fail the sync: the result is ok and carries the counts. The 404
  // counts as empty, not as one of the five errors.
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->to_json().dump(),
            R"({"exportVersion":2,"complete":false,"fetched":1,"fromCache":0,"empty":1,"errors":5})");
  // Keyed by attribute because columns are fetched in parallel and the order of their errors is
  // not fixed.
  std::map<std::string, std::pair<std::string, std::string>> errors;
  for (const auto& e : events_of("syncError")) errors[e["attribute"]] = {e["kind"], e["message"]};
  EXPECT_EQ(errors["s500"], std::make_pair(std::string("http"), std::string("http 500: unexpected status for s500")));
  EXPECT_EQ(errors["s304"], std::make_pair(std::string("http"), std::string("unexpected 304")));
  EXPECT_EQ(errors["s403"], std::make_pair(std::string("urlExpired"), std::string("presigned url expired")));
  EXPECT_EQ(errors["plain"], std::make_pair(std::string("http"), std::string("zlib validation failed")));
  EXPECT_EQ(errors["nourl"], std::make_pair(std::string("offline"), std::string("manifest entry has no url")));
  EXPECT_TRUE(events_of("generationComplete").empty());
  // An incomplete generation is not promoted, so the database has no state file yet.
  EXPECT_FALSE(fs::exists(state_.root() / "db/state.json"));
  auto meta = read_generation_meta(gen(2));
  // The meta is written all the same, so what this sync learnt, such as the empty column, is kept.
  EXPECT_TRUE((*meta)->attributes.at("gone").empty);
  EXPECT_FALSE(fs::exists(gen(2) / "plain.deflate"));
}

TEST_F(SyncTest, BadAttributeEndsBeforeAnythingIsWritten) {
  // The index entry is valid, yet not even the folder appears: names are checked for the whole
  // manifest before the first write.
  auto result = sync(3, {entry("index"), {"../x", "k", std::nullopt}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), ColumnarError::io("invalid path segment: ../x"));
  EXPECT_FALSE(fs::exists(gen(3)));
}

TEST_F(SyncTest, PromotionCollectsOlderGenerationsAndCompleteNeverReverts) {
  serve_column("/index", "x");
  serve_column("/a", "a");
  for (std::int64_t v : {1, 2, 3}) ASSERT_TRUE(sync(v, {entry("index"), entry("a")})->complete);
  // Promoting 3 makes 2 the previous generation and removes 1; a current and a previous one
  // remain.
  EXPECT_EQ(*read_db_state(state_.root(), "db"), (DbState{3, 2}));
  EXPECT_FALSE(fs::exists(gen(1)));
  EXPECT_TRUE(fs::exists(gen(2)));

  // The added column has no url, so this sync falls short of its own manifest, while the mark set
  // by the earlier complete sync stays.
  auto wider = sync(3, {entry("index"), entry("a"), {"later", "k", std::nullopt}});
  EXPECT_FALSE(wider->complete);
  EXPECT_TRUE((*read_generation_meta(gen(3)))->complete);
}

// A start (the collection of every database) keeps an unfinished generation past the
// current one; the next sync takes its sound columns from it and fetches a truncated
// one again.
TEST_F(SyncTest, AnUnfinishedSyncGoesOnFromItsSoundColumns) {
  serve_column("/index", "x");
  serve_column("/a", std::string(200, 'a'));
  serve_column("/b", "b");
  ASSERT_TRUE(sync(3, {entry("index"), entry("a")})->complete);
  // Without a url for b, version 4 stays unfinished and 3 remains current.
  EXPECT_FALSE(sync(4, {entry("index"), entry("a"), {"b", "key/b", std::nullopt}})->complete);
  collect_garbage_all(state_.root(), &state_.guards());
  ASSERT_TRUE(fs::exists(gen(4) / "index.deflate"));

  fs::resize_file(gen(4) / "a.deflate", fs::file_size(gen(4) / "a.deflate") / 2);
  auto resumed = sync(4, {entry("index"), entry("a"), entry("b")});
  ASSERT_TRUE(resumed.ok());
  // Fetched are the halved a and the new b; the index alone is still sound.
  EXPECT_EQ(resumed->to_json().dump(),
            R"({"exportVersion":4,"complete":true,"fetched":2,"fromCache":1,"empty":0,"errors":0})");
  // Once for each version: a generation does not take columns from another one. Column a has a
  // third request for its damaged file.
  EXPECT_EQ(server_.count("/index"), 2u);
  EXPECT_EQ(server_.count("/a"), 3u);
  EXPECT_EQ(fs::file_size(gen(4) / "a.deflate"), columnar::testing::zlib_of(std::string(200, 'a')).size());
}

// A column overwritten in place keeps its size but not its checksum: the next sync does
// not count it as cached and fetches it again.
TEST_F(SyncTest, AColumnDamagedInPlaceIsFetchedAgain) {
  serve_column("/index", "x");
  serve_column("/a", std::string(300, 'a'));
  ASSERT_TRUE(sync(2, {entry("index"), entry("a")})->complete);
  const auto size = fs::file_size(gen(2) / "a.deflate");
  // The size still matches the meta, so the checksum has to notice. That the generation was
  // complete does not spare its files the check.
  std::ofstream(gen(2) / "a.deflate", std::ios::binary | std::ios::trunc) << std::string(size, '\x5a');
  auto again = sync(2, {entry("index"), entry("a")});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->to_json().dump(),
            R"({"exportVersion":2,"complete":true,"fetched":1,"fromCache":1,"empty":0,"errors":0})");
  EXPECT_EQ(server_.count("/a"), 2u);
}

// Two syncs of one generation with different columns and a read of a third, all at
// once: every column they stored stays in meta.json.
TEST_F(SyncTest, SyncsAndAReadOfOneGenerationKeepEveryMember) {
  serve_column("/index", "x");
  std::vector<ManifestEntry> left = {entry("index")}, right = {entry("index")};
  for (int i = 0; i < 6; ++i) {
    const std::string l = "l" + std::to_string(i), r = "r" + std::to_string(i);
    serve_column("/" + l, l);
    serve_column("/" + r, r);
    left.push_back(entry(l));
    right.push_back(entry(r));
  }
  serve_column("/single", "s");
  std::thread first([&] { EXPECT_TRUE(sync(5, left).ok()); });
  std::thread second([&] { EXPECT_TRUE(sync(5, right).ok()); });
  std::thread reader([&] {
    auto bytes = columnar_get_column(state_, ColumnRead{"db", 5, "single", "key/single", server_.url("/single"), false});
    EXPECT_TRUE(bytes.ok());
  });
  first.join();
  second.join();
  reader.join();
  auto meta = read_generation_meta(gen(5));
  ASSERT_TRUE(meta.ok() && meta->has_value());
  // The index, six columns from each side and the single read: 1 + 6 + 6 + 1 = 14. A writer that
  // saved an older copy of the meta over a newer one would lower the count.
  EXPECT_EQ((*meta)->attributes.size(), 14u);
  EXPECT_TRUE((*meta)->complete);
  EXPECT_EQ(server_.count("/index"), 1u);  // both syncs want it: one fetch
}

// Two syncs of the same columns at once: a column one of them is fetching is awaited by
// the other and taken from the cache, never downloaded twice.
TEST_F(SyncTest, TwoSyncsOfOneGenerationShareTheirDownloads) {
  std::vector<ManifestEntry> entries = {entry("index")};
  serve_column("/index", "x");
  for (int i = 0; i < 6; ++i) {
    const std::string name = "c" + std::to_string(i);
    const std::string body = columnar::testing::zlib_of(name);
    // The pause keeps each download open long enough for the other sync to come upon it in flight.
    server_.on("/" + name, [body](const Request&, Reply& r) {
      r.pause(std::chrono::milliseconds(50));
      r.send(200, body);
    });
    entries.push_back(entry(name));
  }
  // Each slot starts as an error, so a sync that stored no result would show. The two threads
  // write separate elements and need no lock.
  std::vector<CacheResult<SyncResult>> results(2, base::Err(ColumnarError::io("not run")));
  std::thread first([&] { results[0] = sync(6, entries); });
  std::thread second([&] { results[1] = sync(6, entries); });
  first.join();
  second.join();
  std::uint32_t fetched = 0, from_cache = 0;
  for (const auto& result : results) {
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result->complete);
    fetched += result->fetched;
    from_cache += result->from_cache;
  }
  // How the seven columns split between the two syncs is up to timing, so just the sums are fixed:
  // one download and one cache hit per column.
  EXPECT_EQ(fetched, 7u);
  EXPECT_EQ(from_cache, 7u);
  for (const auto& e : entries) EXPECT_EQ(server_.count("/" + e.attribute), 1u) << e.attribute;
}

}  // namespace

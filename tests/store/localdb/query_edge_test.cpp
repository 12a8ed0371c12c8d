// Named queries: the edges the fixture table does not show (step generations, group
// sums, bounds of paged and capped answers, damaged rows and missing indexes).
#include <gtest/gtest.h>

#include "store/localdb/effective_step.h"
#include "store/localdb/run_query.h"
#include "test_db.h"

namespace store::localdb::testing {
namespace {

// Takes the parameters as JSON text and unwraps the answer, so it is for queries that must
// succeed. Tests of a failing query call run_query directly to inspect the error.
Json query(ResearchDbConnection& db, std::string_view name, const char* params = "{}") {
  return must(run_query(db, name, Json::parse(params)));
}

TEST_F(ResearchDbTest, StepGenerationsAndGroups) {
  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO operations VALUES ('u1', '{"step":"s","state":"undone","changedAt":5,"stackedAt":1,"size":1}');
    INSERT INTO operations VALUES ('u2', '{"step":"s~5","state":"undone","changedAt":9,"stackedAt":2,"size":2}');
    INSERT INTO operations VALUES ('d1', '{"step":"s","stackedAt":3,"changedAt":4,"size":3}');
    INSERT INTO operations VALUES ('d2', '{"step":"s","state":"done","stackedAt":2,"changedAt":8,"size":4}');
  )sql"));
  // The step name is followed through its undone generations: s was undone at 5, giving s~5, which
  // was undone at 9, giving s~5~9, and no operation carries that name. The done operations of s do
  // not stop the walk. A step without operations keeps its name.
  EXPECT_EQ(must(effective_step(db(), "s")), "s~5~9");
  EXPECT_EQ(must(effective_step(db(), "t")), "t");
  // A missing state counts as done; done and undone of one key are two groups.
  Json groups = query(db(), "operations_steps");
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].dump(), R"({"step":"s","state":"undone","stackedAt":1,"changedAt":5,"size":1,"operations":["u1"]})");
  // The done group takes the smaller stackedAt (2 of 3 and 2), the larger changedAt (8 of 4 and 8)
  // and the summed size (3 + 4 = 7). Its operations are listed by stackedAt, so d2 comes before
  // d1.
  EXPECT_EQ(groups[2].dump(), R"({"step":"s","state":"done","stackedAt":2,"changedAt":8,"size":7,"operations":["d2","d1"]})");
  // Both done operations belong to s, so skipping that step leaves nothing to report as done.
  EXPECT_EQ(query(db(), "operations_state", R"({"skip":["s"]})")["done"], nullptr);

  // A fractional stackedAt is not rounded: this one row makes the whole query fail. It is inserted
  // last because it would break the earlier readings of operations_steps too.
  ASSERT_OK(db().execute("INSERT INTO operations VALUES ('f', '{\"step\":\"x\",\"stackedAt\":1.5}')"));
  auto floated = run_query(db(), "operations_steps", Json::object());
  ASSERT_FALSE(floated.ok());
  EXPECT_EQ(floated.error().kind, StoreError::Kind::Sqlite);
}

TEST_F(ResearchDbTest, RetireCandidates) {
  struct Case {
    const char* doc;
    bool candidate;
  };
  // A plain update of a page, with a before and an after image. The other cases each depart from
  // this accepted shape in one respect, such as an empty image list, a trash entry, a patents
  // image or a null before.
  const char* image = R"({"table":"pages","id":"p","before":{},"after":{"a":1}})";
  for (const Case& c : std::vector<Case>{
           {R"({"images":[IMG],"docs":[]})", true},
           {R"({"images":[],"docs":[]})", false},
           {R"({"images":[IMG],"docs":[],"trash":{"kind":"page"}})", false},
           {R"({"images":[IMG],"docs":[],"overflow":true})", false},
           {R"({"images":[IMG],"docs":["n"]})", false},
           {R"({"images":[{"table":"patents","id":"p","before":{},"after":{}}],"docs":[]})", false},
           {R"({"images":[{"table":"pages","id":"p","before":null,"after":{}}],"docs":[]})", false},
       }) {
    std::string doc = c.doc;
    // The 3 is the length of the placeholder. Docs without it are used as they stand.
    if (auto at = doc.find("IMG"); at != std::string::npos) doc.replace(at, 3, image);
    Json stored = Json::parse(doc);
    // Step and state are set for every case, so a null answer comes from the doc's own content and
    // not from a step that does not match.
    stored["step"] = "s";
    stored["state"] = "done";
    // The previous case's operation has to go first, or it could be the one that operations_last
    // answers with.
    ASSERT_OK(db().execute("DELETE FROM operations"));
    ASSERT_OK(db().execute("INSERT INTO operations VALUES ('o', ?1)", {stored.dump()}));
    EXPECT_EQ(!query(db(), "operations_last", R"({"step":"s"})").is_null(), c.candidate) << c.doc;
  }
}

TEST_F(ResearchDbTest, BoundsOfPagedAndCappedAnswers) {
  // Each table gets 150 rows, more than the largest answer tested, so the sizes below show a cap
  // and not the end of the data.
  ASSERT_OK(db().execute_batch(R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150)
    INSERT INTO media (key, name, mime, bytes, created_at) SELECT 'k' || i, 'f' || i, 'text/plain', X'00', i FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150)
    INSERT INTO products (id, doc) SELECT 'p' || i, json_object('name', 'Name ' || i) FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150)
    INSERT INTO agents (id, parent, lastMessageAt, doc) SELECT 'a' || i, NULL, i, json_object('title', 'T') FROM n;
  )sql"));
  Json keys = Json::array();
  for (int i = 1; i <= 150; ++i) keys.push_back("k" + std::to_string(i));
  Json params = {{"keys", keys}};
  // All 150 keys exist, and the answer is cut to 100 without an error.
  EXPECT_EQ(must(run_query(db(), "media_names", params)).size(), 100u);
  EXPECT_EQ(must(run_query(db(), "media_attachments", params)).size(), 100u);
  EXPECT_EQ(query(db(), "products_search").size(), 20u);
  EXPECT_EQ(query(db(), "agents_history", R"({"limit":1000})").size(), 100u);
  // A limit is forced into range at both ends: 1000 becomes 100, and -5 becomes 1 rather than
  // failing or meaning unlimited.
  EXPECT_EQ(query(db(), "agents_history", R"({"limit":-5})").size(), 1u);
  // JSON null as parameters acts like an empty object.
  EXPECT_EQ(query(db(), "agents_history", "null"), query(db(), "agents_history"));
  EXPECT_EQ(query(db(), "media_gallery", R"({"limit":500})")["files"].size(), 100u);
  Json last_page = query(db(), "media_gallery", R"({"limit":50,"offset":100})");
  EXPECT_EQ(last_page["files"].size(), 50u);
  // The page covers rows 101 to 150 and so ends exactly at the last one. At offset 99 it ends at
  // row 149, and the one row left over makes hasMore true.
  EXPECT_FALSE(last_page["hasMore"]);
  Json before_last = query(db(), "media_gallery", R"({"limit":50,"offset":99})");
  EXPECT_TRUE(before_last["hasMore"]);
  // A negative offset counts as 0. The comparison also ties the answer without parameters to a
  // page of 50.
  EXPECT_EQ(query(db(), "media_gallery", R"({"limit":50,"offset":-4})"), query(db(), "media_gallery"));
}

TEST_F(ResearchDbTest, DamagedRowsAndMissingIndexFail) {
  // The insert succeeds because the table does not check that doc is JSON. The damage shows only
  // on reading, where the sound row does not save the answer.
  ASSERT_OK(db().execute("INSERT INTO products VALUES ('ok', '{}'), ('bad', '{not json')"));
  auto bad = run_query(db(), "products_by_db", Json::object());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind, StoreError::Kind::Io);
  // Without this index mappings_all returns an SQLite error instead of falling back to a slower
  // plan, even though the table is empty. Dropping the index in a migration would therefore break
  // the query.
  ASSERT_OK(db().execute("DROP INDEX by_record_and_attribute_and_value_claim"));
  auto unindexed = run_query(db(), "mappings_all", Json::object());
  ASSERT_FALSE(unindexed.ok());
  EXPECT_EQ(unindexed.error().kind, StoreError::Kind::Sqlite);
  // No database document: the manifest needs one, database_get answers null.
  auto manifest = run_query(db(), "manifest", Json::object());
  ASSERT_FALSE(manifest.ok());
  EXPECT_EQ(manifest.error(), StoreError::sqlite("Query returned no rows"));
  EXPECT_TRUE(query(db(), "database_get").is_null());
}

}  // namespace
}  // namespace store::localdb::testing

// The named queries against one seeded database: a table of (name, parameters) to the
// expected JSON, member order included, and the error rows. The same fixture and
// table drive the command-line check in tests/store/commands.
//
// After a deliberate change of results, VANTRELO_UPDATE_QUERY_CASES=1 rewrites the
// expected results from the current answers (review the diff before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "store/localdb/run_query.h"
#include "test_db.h"

namespace store::localdb::testing {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(VANTRELO_SOURCE_DIR) / "tests/store/localdb/fixtures";

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

Json error_json(const StoreError& error) {
  Json out = Json::object();
  out["kind"] = error.kind == StoreError::Kind::Io ? "io" : error.kind == StoreError::Kind::Sqlite ? "sqlite" : "lock";
  out["message"] = error.message;
  return out;
}

void write_cases(const Json& cases) {
  std::ofstream out(kFixtures / "query_cases.json", std::ios::binary);
  out << "[\n";
  for (std::size_t i = 0; i < cases.size(); ++i) out << cases[i].dump() << (i + 1 < cases.size() ? ",\n" : "\n");
  out << "]\n";
}

TEST_F(ResearchDbTest, NamedQueryCases) {
  ASSERT_OK(db().execute_batch(read_text(kFixtures / "query_fixture.sql")));
  Json cases = Json::parse(read_text(kFixtures / "query_cases.json"));
  ASSERT_TRUE(cases.is_array());
  bool update = std::getenv("VANTRELO_UPDATE_QUERY_CASES") != nullptr;
  std::set<std::string> names;
  for (auto& c : cases) {
    std::string name = c["name"].get<std::string>();
    auto answer = run_query(db(), name, c["params"]);
    if (update) {
      if (answer.ok()) {
        c.erase("error");
        c["result"] = *answer;
      } else {
        c.erase("result");
        c["error"] = error_json(answer.error());
      }
      continue;
    }
    if (c.contains("error")) {
      ASSERT_FALSE(answer.ok()) << name << " " << c["params"].dump();
      EXPECT_EQ(error_json(answer.error()).dump(), c["error"].dump()) << name << " " << c["params"].dump();
    } else {
      ASSERT_TRUE(answer.ok()) << name << " " << c["params"].dump() << ": " << answer.error().message;
      EXPECT_EQ(answer->dump(), c["result"].dump()) << name << " " << c["params"].dump();
      names.insert(name);
    }
  }
  if (update) return write_cases(cases);
  std::vector<std::string_view> all = query_names();
  EXPECT_EQ(all.size(), 50u);
  for (std::string_view name : all) EXPECT_TRUE(names.count(std::string(name))) << "no case answers " << name;
}

}  // namespace
}  // namespace store::localdb::testing

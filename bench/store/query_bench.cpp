// The named queries values_all and products_by_db on a research database with 10,000
// patents, 100,000 values and 1,000 products, in rows per second, each beside the same
// SELECT run through the sqlite3 command-line shell in JSON mode on the same file.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/localdb/open_database.h"
#include "store/localdb/run_query.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPatents = 10000;
constexpr int kValuesPerPatent = 10;  // 100,000 values
constexpr int kProducts = 1000;

void must(bool ok) {
  if (!ok) std::abort();
}

// Value documents shaped like the interface's cells: ids, record, attribute, a text
// value with its search and sorting keys, and times.
std::string seed_sql() {
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kPatents) +
         ")\n"
         "INSERT INTO patents (pub, added_at, corpus) SELECT 'EP' || (1000000 + i), i, 'cached' FROM n;\n"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(kPatents * kValuesPerPatent) +
         ")\n"
         "INSERT INTO \"values\" (id, record, attribute, doc) SELECT 'l0cvalue' || i, 'EP' || (1000000 + (i - 1) / " +
         std::to_string(kValuesPerPatent) + " + 1), 'l0cattr' || ((i - 1) % " + std::to_string(kValuesPerPatent) +
         "),\n"
         "  json_object('_creationTime', 1700000000000 + i, '_id', 'l0cvalue' || i, 'attribute', 'l0cattr' || ((i - 1) % " +
         std::to_string(kValuesPerPatent) +
         "), 'database', 'l0cbench', 'org', 'org', 'record', 'EP' || (1000000 + (i - 1) / " +
         std::to_string(kValuesPerPatent) +
         " + 1), 'search', 'value text ' || i, 'sorting', 'value text ' || i, 'updated_at', 1700000000000 + i, "
         "'value', 'Value text ' || i) FROM n;\n"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(kProducts) +
         ")\n"
         "INSERT INTO products (id, doc) SELECT 'l0cproduct' || i, json_object('_creationTime', 1700000000000 + i, "
         "'_id', 'l0cproduct' || i, 'database', 'l0cbench', 'description', 'A product described in a few words ' || i, "
         "'name', 'Product ' || i, 'updated_at', 1700000000000 + i) FROM n;\n";
}

const fs::path& seeded_database() {
  static const fs::path path = [] {
    fs::path dir = fs::temp_directory_path() / "vantrelo-query-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path file = dir / "db.sqlite";
    auto db = store::localdb::open_database(file);
    must(db.ok());
    must(db->execute_batch("BEGIN; " + seed_sql() + "COMMIT;").ok());
    return file;
  }();
  return path;
}

// The query and the compact text the command sends, as local_query does.
void run_named(benchmark::State& state, const char* name, int rows) {
  auto db = store::localdb::open_database(seeded_database());
  must(db.ok());
  const nlohmann::ordered_json params = nlohmann::ordered_json::object();
  for (auto _ : state) {
    auto answer = store::localdb::run_query(*db, name, params);
    must(answer.ok() && static_cast<int>(answer->size()) == rows);
    std::string text = answer->dump();
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void run_shell(benchmark::State& state, const char* select, int rows) {
  std::string command = "sqlite3 -json " + seeded_database().string() + " '" + select + "' > /dev/null";
  for (auto _ : state) must(std::system(command.c_str()) == 0);
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_ValuesAll(benchmark::State& state) { run_named(state, "values_all", kPatents * kValuesPerPatent); }
void BM_ValuesAllSqliteShell(benchmark::State& state) {
  run_shell(state, "SELECT doc FROM \"values\"", kPatents * kValuesPerPatent);
}
void BM_ProductsByDb(benchmark::State& state) { run_named(state, "products_by_db", kProducts); }
void BM_ProductsByDbSqliteShell(benchmark::State& state) { run_shell(state, "SELECT doc FROM products", kProducts); }

// Wall-clock time throughout: the shell's work happens in a child process.
BENCHMARK(BM_ValuesAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ValuesAllSqliteShell)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProductsByDb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProductsByDbSqliteShell)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

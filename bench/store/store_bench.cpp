// The registry listing with 1,000 databases and key-value writes, each beside the same
// statements run through the sqlite3 command-line shell on the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "store/registry/entries_json.h"
#include "store/registry/listings.h"
#include "store/registry/registry_migrations.h"
#include "store/schema/app_db.h"
#include "store/sqlite/schema_open.h"

namespace {

namespace fs = std::filesystem;
constexpr int kDatabases = 1000;
// Many writes share one shell process, so that its start does not outweigh them.
constexpr int kKvWritesPerShellRun = 1000;

// Empties the folder on every call, so a name must not be asked for again while a database in it
// is in use.
fs::path bench_dir(const char* name) {
  fs::path dir = fs::temp_directory_path() / (std::string("vantrelo-store-bench-") + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Filled on the first call only; both listing benchmarks then read the same file. The connection
// that fills it closes when the lambda returns.
fs::path registry_with_databases() {
  static const fs::path path = [] {
    fs::path file = bench_dir("registry") / "registry.sqlite";
    auto db = store::schema::open(file, store::registry::REGISTRY_MIGRATIONS);
    if (!db.ok()) std::abort();
    // One transaction around all the inserts makes them a single commit instead of 1,000.
    auto tx = db->transaction();
    for (int i = 0; i < kDatabases; ++i) {
      // Every created_at is different, from 1000 to 1999, so a listing by newest first has a fixed
      // order that starts with l0cbench999.
      if (!db->execute("INSERT INTO databases (id, name, numPatents, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)",
                       {"l0cbench" + std::to_string(i), "Research " + std::to_string(i), int64_t{i}, int64_t{1000 + i}})
               .ok()) {
        std::abort();
      }
    }
    if (!tx->commit().ok()) std::abort();
    return file;
  }();
  return path;
}

// A nonzero status also covers a missing sqlite3, so a run without the shell ends here instead of
// timing a failed start.
void run_shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

// The database is opened once, outside the timing. Each iteration runs the query, builds the JSON
// and writes it out as text, to match the shell's JSON output.
void BM_LocalDbList(benchmark::State& state) {
  auto db = store::schema::open(registry_with_databases(), store::registry::REGISTRY_MIGRATIONS);
  for (auto _ : state) {
    auto list = store::registry::list_databases(*db);
    auto text = store::registry::serialize_list(*list, store::registry::serialize_database_entry).dump();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_LocalDbList)->Unit(benchmark::kMicrosecond);

// One shell process per listing, as a script would run it (JSON output mode).
void BM_LocalDbListSqliteShell(benchmark::State& state) {
  std::string command = "sqlite3 -json " + registry_with_databases().string() +
                        " \"SELECT id, name, pinned, numPatents, numProducts, numPapers, numStandards, created_at, "
                        "updated_at, parent, deletedAt FROM databases ORDER BY created_at DESC\" > /dev/null";
  for (auto _ : state) run_shell(command);
}
BENCHMARK(BM_LocalDbListSqliteShell)->Unit(benchmark::kMicrosecond);

void BM_KvSet(benchmark::State& state) {
  auto db = store::schema::open(bench_dir("kv") / "app.sqlite", store::schema::APP_MIGRATIONS);
  int64_t i = 0;
  for (auto _ : state) {
    // The keys cycle through key0 to key99: iterations 0 and 100 both write key0. After the first
    // hundred writes, each one updates an existing row.
    if (!store::schema::kv_set(*db, "key" + std::to_string(i++ % 100), R"({"value":true})").ok()) std::abort();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KvSet);

// The same upsert, each in its own autocommit transaction, with the store's pragmas,
// kKvWritesPerShellRun statements per shell process.
void BM_KvSetSqliteShell(benchmark::State& state) {
  fs::path dir = bench_dir("kv-shell");
  fs::path file = dir / "app.sqlite";
  // Opening it through the store creates the kv table the script writes to. The result is a
  // temporary, so this connection is closed before a shell opens the file.
  if (!store::schema::open(file, store::schema::APP_MIGRATIONS).ok()) std::abort();
  fs::path script = dir / "writes.sql";
  {
    // The inner block closes the stream, so the whole script is on disk before the first shell
    // reads it.
    std::ofstream out(script);
    // synchronous and foreign_keys belong to a connection, so every shell process has to set them
    // again.
    out << "PRAGMA journal_mode=WAL;\nPRAGMA synchronous='NORMAL';\nPRAGMA foreign_keys='ON';\n";
    for (int i = 0; i < kKvWritesPerShellRun; ++i) {
      // The keys repeat as in BM_KvSet: statements 7 and 107 both write key7, and each key is
      // written ten times per run.
      out << "INSERT INTO kv (key, value, updated_at) VALUES ('key" << i % 100 << "', '{\"value\":true}', " << i
          << ") ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at;\n";
    }
  }
  std::string command = "sqlite3 " + file.string() + " < " + script.string() + " > /dev/null";
  for (auto _ : state) run_shell(command);
  state.SetItemsProcessed(state.iterations() * kKvWritesPerShellRun);
}
BENCHMARK(BM_KvSetSqliteShell)->Unit(benchmark::kMillisecond);

}  // namespace

// One local_mutate call (store lock, transaction, journal triggers, undo capture,
// event row, commit) beside the same changes in one bare transaction on an equal
// database: the page document alone, and the same rows (page, operation, event).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/commands/mutate_command.h"
#include "store/commands/registry_commands.h"
#include "store/localdb/events.h"
#include "store/localdb/open_database.h"
#include "store/state/startup.h"

namespace {

namespace fs = std::filesystem;
namespace cmd = store::commands;
using store::commands::Json;

// The process id keeps two runs apart and the name keeps the benchmarks of one run apart. The
// folder starts empty even if an earlier process with the same id left one behind.
fs::path bench_dir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() /
                 ("vantrelo-mutate-bench-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// One open store with the ids of its single database and single page, as the commands take them.
struct Fixture {
  std::shared_ptr<store::state::StoreState> state;
  std::string db;
  std::string page;
};

// Builds the database and its page through the same commands the interface side uses, so the
// documents have the shape local_mutate writes. It aborts on failure, because no benchmark here
// can run without the page.
Fixture make_fixture(const std::string& name) {
  // The seam hands the store the localdb functions that open a research database and write its
  // creation event.
  store::state::ResearchDatabaseSeam seam{store::localdb::open_database, store::localdb::write_creation_event};
  Fixture f;
  f.state = store::state::new_store_state(bench_dir(name) / "store", seam);
  auto created = cmd::local_db_create(*f.state, [](const cmd::StoreChanged&) {}, "Bench", "org");
  if (!created.ok()) std::abort();
  f.db = (*created)["id"].get<std::string>();
  // The insert answers with the new page's id as a JSON string, which the renames pass back as
  // their page argument.
  auto page = cmd::local_mutate(*f.state, [](const cmd::StoreChanged&) {},
                                {f.db, "pages:insert", Json{{"type", "table"}, {"name", "P"}}, {}, {}, {}});
  if (!page.ok()) std::abort();
  f.page = page->get<std::string>();
  return f;
}

// Each iteration has a name and a step of its own: the third writes "Name 3" under "step3". The
// document therefore changes every time, and no two renames share a step.
void BM_LocalMutatePageRename(benchmark::State& bench) {
  Fixture f = make_fixture("frame");
  int64_t i = 0;
  for (auto _ : bench) {
    ++i;
    auto result = cmd::local_mutate(
        *f.state, [](const cmd::StoreChanged&) {},
        {f.db, "pages:rename", Json{{"page", f.page}, {"name", "Name " + std::to_string(i)}}, {}, "step" + std::to_string(i), {}});
    if (!result.ok()) bench.SkipWithError(result.error().message.c_str());
  }
}
BENCHMARK(BM_LocalMutatePageRename)->Unit(benchmark::kMicrosecond);

// The same call without a step and silent: no fork, no capture, no event row.
void BM_LocalMutatePageRenameUntracked(benchmark::State& bench) {
  Fixture f = make_fixture("untracked");
  int64_t i = 0;
  for (auto _ : bench) {
    ++i;
    // The true and the empty step after it are the only differences from the tracked rename, so
    // the gap between the two benchmarks is the cost of tracking.
    auto result = cmd::local_mutate(
        *f.state, [](const cmd::StoreChanged&) {},
        {f.db, "pages:rename", Json{{"page", f.page}, {"name", "Name " + std::to_string(i)}}, true, {}, {}});
    if (!result.ok()) bench.SkipWithError(result.error().message.c_str());
  }
}
BENCHMARK(BM_LocalMutatePageRenameUntracked)->Unit(benchmark::kMicrosecond);

// Times an update of one cell. No call in this setup adds the record US1 or a value for it, so the
// first iteration starts without one; the later ones name the same record and attribute and change
// only the text, from "v1" to "v2" and so on.
void BM_LocalMutateValueUpdate(benchmark::State& bench) {
  Fixture f = make_fixture("value");
  // The attribute is made before the loop and is not timed. Its id stays the JSON value the insert
  // answered with and goes into each update unchanged.
  auto attribute = cmd::local_mutate(*f.state, [](const cmd::StoreChanged&) {},
                                     {f.db, "attributes:insert", Json{{"name", "A"}, {"type", "text"}}, {}, {}, {}});
  if (!attribute.ok()) std::abort();
  int64_t i = 0;
  for (auto _ : bench) {
    ++i;
    auto result = cmd::local_mutate(
        *f.state, [](const cmd::StoreChanged&) {},
        {f.db, "values:update", Json{{"record", "US1"}, {"attribute", *attribute}, {"value", "v" + std::to_string(i)}},
         {}, "step" + std::to_string(i), {}});
    if (!result.ok()) bench.SkipWithError(result.error().message.c_str());
  }
}
BENCHMARK(BM_LocalMutateValueUpdate)->Unit(benchmark::kMicrosecond);

// The page document read, renamed and written back, with no frame around it.
base::Result<void, store::StoreError> rename_directly(store::sqlite::Connection& db, const std::string& page, int64_t i) {
  // The statement comes from the connection's cache, so repeated renames do not pay for preparing
  // it again. The caller holds the transaction; an error returns from here before the caller
  // reaches its commit.
  TRY_ASSIGN(auto statement, db.prepare_cached("SELECT doc FROM pages WHERE id = ?1"));
  TRY_ASSIGN(std::string text, statement.query_row({page}, [](const store::sqlite::Row& row) { return row.text(0); }));
  Json doc = Json::parse(text);
  doc["name"] = "Name " + std::to_string(i);
  // The counter stands in for a clock reading, so both fields differ on every pass and the row is
  // really rewritten.
  doc["updated_at"] = i;
  TRY_VOID(db.execute_cached("UPDATE pages SET doc = ?2 WHERE id = ?1", {page, doc.dump()}));
  return base::Ok();
}

// The same document change, read and written back in one transaction, tracking off.
void BM_BarePageRename(benchmark::State& bench) {
  Fixture f = make_fixture("bare");
  int64_t i = 0;
  // The loop runs inside a single with_database call, so what that call costs is paid once and not
  // per rename. Each iteration still begins and commits a transaction of its own, which keeps the
  // commit in the measured time.
  auto ok = f.state->with_database(f.db, [&](store::sqlite::Connection& db) -> base::Result<void, store::StoreError> {
    for (auto _ : bench) {
      ++i;
      auto tx = db.transaction();
      if (!tx.ok()) return base::Err(tx.error());
      TRY_VOID(rename_directly(db, f.page, i));
      TRY_VOID(tx->commit());
    }
    return base::Ok();
  });
  // An error inside the loop returns from the lambda, which ends the loop, and is reported here.
  if (!ok.ok()) bench.SkipWithError(ok.error().message.c_str());
}
BENCHMARK(BM_BarePageRename)->Unit(benchmark::kMicrosecond);

// The rows one stepped pages:rename writes (the page, an operation document of the
// same size, an event row), written directly in one transaction: no triggers, no
// journal, no capture. The frame's own cost is the difference to BM_LocalMutatePageRename.
void BM_BareSameRows(benchmark::State& bench) {
  Fixture f = make_fixture("rows");
  // One tracked rename before the timing leaves an operation and an event to copy. Without its
  // step there would be no operation row for the reads below.
  auto sample = cmd::local_mutate(*f.state, [](const cmd::StoreChanged&) {},
                                  {f.db, "pages:rename", Json{{"page", f.page}, {"name", "Sample"}}, {}, "sample", {}});
  if (!sample.ok()) std::abort();
  int64_t i = 0;
  auto ok = f.state->with_database(f.db, [&](store::sqlite::Connection& db) -> base::Result<void, store::StoreError> {
    // Needs a row in the table it reads, which the sample rename provides.
    auto read_text = [&](const char* sql) {
      auto statement = db.prepare(sql);
      return *statement->query_row({}, [](const store::sqlite::Row& row) { return row.text(0); });
    };
    // The highest rowid is the latest row, so this takes the sample's operation and not one from
    // the setup.
    std::string operation = read_text("SELECT doc FROM operations ORDER BY rowid DESC LIMIT 1");
    std::string event = read_text("SELECT doc FROM events ORDER BY rowid DESC LIMIT 1");
    for (auto _ : bench) {
      ++i;
      auto tx = db.transaction();
      if (!tx.ok()) return base::Err(tx.error());
      TRY_VOID(rename_directly(db, f.page, i));
      // Each pass parses the sample anew and gives it its own id and step, "op1" with "step1",
      // then "op2" with "step2", so that the inserts do not collide. Parsing and writing out the
      // operation are part of the measured time.
      Json op = Json::parse(operation);
      op["_id"] = "op" + std::to_string(i);
      op["step"] = "step" + std::to_string(i);
      op["stackedAt"] = op["changedAt"] = i;
      TRY_VOID(db.execute_cached("INSERT INTO operations (id, doc) VALUES (?1, ?2)", {op["_id"].get<std::string>(), op.dump()}));
      // Only the row's id changes here. The event text goes in as it was read, without being
      // parsed.
      TRY_VOID(db.execute_cached("INSERT INTO events (id, created_at, doc) VALUES (?1, ?2, ?3)",
                                 {"ev" + std::to_string(i), "2026-01-01T00:00:00.000Z", event}));
      TRY_VOID(tx->commit());
    }
    return base::Ok();
  });
  if (!ok.ok()) bench.SkipWithError(ok.error().message.c_str());
}
BENCHMARK(BM_BareSameRows)->Unit(benchmark::kMicrosecond);

}  // namespace

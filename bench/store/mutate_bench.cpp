// One local_mutate call (store lock, transaction, journal triggers, undo capture,
// event row, commit) beside the same change to the page document in one bare
// transaction on an equal database. The ratio of the two is the cost of the frame.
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

fs::path bench_dir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() /
                 ("vantrelo-mutate-bench-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

struct Fixture {
  std::shared_ptr<store::state::StoreState> state;
  std::string db;
  std::string page;
};

Fixture make_fixture(const std::string& name) {
  store::state::ResearchDatabaseSeam seam{store::localdb::open_database, store::localdb::write_creation_event};
  Fixture f;
  f.state = store::state::new_store_state(bench_dir(name) / "store", seam);
  auto created = cmd::local_db_create(*f.state, [](const cmd::StoreChanged&) {}, "Bench", "org");
  if (!created.ok()) std::abort();
  f.db = (*created)["id"].get<std::string>();
  auto page = cmd::local_mutate(*f.state, [](const cmd::StoreChanged&) {},
                                {f.db, "pages:insert", Json{{"type", "table"}, {"name", "P"}}, {}, {}, {}});
  if (!page.ok()) std::abort();
  f.page = page->get<std::string>();
  return f;
}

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

void BM_LocalMutateValueUpdate(benchmark::State& bench) {
  Fixture f = make_fixture("value");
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

// The same document change, read and written back in one transaction, tracking off.
void BM_BarePageRename(benchmark::State& bench) {
  Fixture f = make_fixture("bare");
  int64_t i = 0;
  auto ok = f.state->with_database(f.db, [&](store::sqlite::Connection& db) -> base::Result<void, store::StoreError> {
    for (auto _ : bench) {
      ++i;
      auto tx = db.transaction();
      if (!tx.ok()) return base::Err(tx.error());
      auto statement = db.prepare_cached("SELECT doc FROM pages WHERE id = ?1");
      auto text = statement->query_row({f.page}, [](const store::sqlite::Row& row) { return row.text(0); });
      Json doc = Json::parse(*text);
      doc["name"] = "Name " + std::to_string(i);
      doc["updated_at"] = i;
      TRY_VOID(db.execute_cached("UPDATE pages SET doc = ?2 WHERE id = ?1", {f.page, doc.dump()}));
      TRY_VOID(tx->commit());
    }
    return base::Ok();
  });
  if (!ok.ok()) bench.SkipWithError(ok.error().message.c_str());
}
BENCHMARK(BM_BarePageRename)->Unit(benchmark::kMicrosecond);

}  // namespace

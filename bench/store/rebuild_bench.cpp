// local_export_rebuild of a research database with 10,000 patents whose documents
// are already in the store's patent folder (no downloads): rows per second and the
// process's peak resident size during the run, with the size of the generation it
// wrote beside it. One run: a second one would find nothing to rebuild.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "columnar/collection.h"
#include "columnar/columnar_state.h"
#include "columnar/export/rebuild_commands.h"
#include "document_generator.h"
#include "store/state/database_files.h"
#include "store/state/startup.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDocuments = 10000;
// 16 KiB asked of the generator for each document, so 10,000 of them come to about 156 MiB.
constexpr std::size_t kDocumentBytes = 16 << 10;
constexpr double kMiB = 1024.0 * 1024.0;

// The highest resident size since the process started, which can rise but never fall. ru_maxrss is
// in kilobytes on Linux: 204,800 becomes 200 MiB.
double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0 / kMiB;
}

void BM_LocalExportRebuild(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("vantrelo-rebuild-bench-" + std::to_string(::getpid()));
  auto store = store::state::new_store_state(dir / "store");
  columnar::ColumnarState cache(dir / "columnar");
  auto entry = store::state::create_database(*store, "Bench", "org");
  if (!entry.ok()) return state.SkipWithError("create failed");
  const std::string db = entry->id;
  // The folder has to be there first, since opening a file for writing does not create its parent.
  fs::create_directories(store->patents_blob_dir());
  auto inserted = store->with_database(db, [&](store::sqlite::Connection& c) -> base::Result<void, store::StoreError> {
    for (std::size_t i = 0; i < kDocuments; ++i) {
      // The same number names the file and fills the row's pub column, from EP3000000A1 to
      // EP3009999A1. The rebuild can find a document only while the two agree.
      const std::string number = "EP" + std::to_string(3000000 + i) + "A1";
      // The stream is a temporary, so the file is closed at the end of this statement, before its
      // row is inserted.
      std::ofstream(store->patents_blob_dir() / (number + ".json"), std::ios::binary)
          << patent_document_bench::generate_column_document(kDocumentBytes, number);
      TRY_ASSIGN(auto n, c.execute("INSERT INTO patents (pub, added_at, corpus) VALUES (?1, 0, 'pending')", {number}));
      (void)n;
    }
    return base::Ok();
  });
  if (!inserted.ok()) return state.SkipWithError("insert failed");
  // Taken after the setup, which raises the peak too. If the final figure equals this one, the
  // rebuild never went above what the setup had reached.
  const double rss_before = peak_rss_mib();
  for (auto _ : state) {
    auto result = columnar::exporter::local_export_rebuild(
        *store, cache, [](const store::commands::StoreChanged&) {}, db, "http://127.0.0.1:1");
    // An answer that nothing was rebuilt counts as a failure, because its time would say nothing
    // about a rebuild.
    if (!result.ok() || !result->rebuilt) state.SkipWithError("rebuild failed");
  }
  // The library divides this count by the elapsed time: 10,000 rows in 2 seconds give 5,000. It is
  // the count of one rebuild, so it holds only while there is one iteration.
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kDocuments), benchmark::Counter::kIsRate);
  state.counters["peak_rss_mib"] = peak_rss_mib();
  state.counters["rss_before_mib"] = rss_before;
  // The cache folder is new, so the generation this run writes is number 1.
  state.counters["generation_mib"] =
      static_cast<double>(columnar::directory_file_bytes(cache.root() / db / "1")) / kMiB;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}
BENCHMARK(BM_LocalExportRebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

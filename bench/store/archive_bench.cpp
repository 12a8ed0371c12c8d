// Research archives of a generated database (50,000 values, 200 MiB of attachments):
// the export (whose whole run holds the store's lock) beside `zip -6` of the same
// entries, the reading phase of the import beside Python's zipfile reading every
// entry, and the whole import in rows per second. The references are whole processes
// over files in a temp folder; their figures include process start and file reads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "store/child_run.h"
#include "store/bundle/export_research_file.h"
#include "store/bundle/import_into_database.h"
#include "store/bundle/research_file.h"
#include "store/bundle/zip_reader.h"
#include "store/localdb/open_database.h"

namespace {

namespace fs = std::filesystem;
using store::bundle::Bytes;

// Times the export, reading and import of research archives, with outside tools run over the same
// data for comparison. A database is generated by plain SQL, exported to an archive kept in
// memory, and unpacked into files for the tools. These fixtures are function-local statics, built
// at first use and then shared by the later benchmarks, so each benchmark asks for its fixture
// before its timed loop. In-process cases are measured in real time, while the tools report the
// wall time of a shell command as manual time.
constexpr int kValues = 50'000;
constexpr int kProducts = 500;
constexpr int kAttachments = 200;
constexpr std::size_t kAttachmentBytes = std::size_t{1} << 20;  // 200 x 1 MiB

// Deletes what an earlier call with the same name left, so the folder starts empty. Fixtures that
// must live side by side therefore need different names, as "source" and "source-rows" have.
fs::path bench_dir(const char* name) {
  fs::path dir = fs::temp_directory_path() / (std::string("vantrelo-archive-bench-") + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

using archive_bench::must;

fs::path generate(bool with_attachments) {
  {
    fs::path file = bench_dir(with_attachments ? "source" : "source-rows") / "db.sqlite";
    auto db = store::localdb::open_database(file);
    must(db.ok());
    // One transaction spans all the inserts; otherwise SQLite would commit each of the 50,000 rows
    // on its own, which is far slower.
    auto tx = db->transaction();
    must(tx.ok());
    must(db->execute("INSERT INTO databases (id, doc) VALUES ('bench', '{\"_id\":\"bench\",\"name\":\"Bench\"}')").ok());
    for (int i = 0; i < kProducts; ++i) {
      std::string id = "p" + std::to_string(i);
      must(db->execute_cached("INSERT INTO products (id, doc) VALUES (?1, ?2)",
                              {id, "{\"_id\":\"" + id + "\",\"name\":\"Product " + std::to_string(i) + "\"}"})
               .ok());
    }
    for (int i = 0; i < kValues; ++i) {
      std::string id = "v" + std::to_string(i);
      // Remainder and quotient by kProducts make each product and attribute pair occur once: value
      // 1234 goes to p234 under a2, and 50,000 values give each of the 500 products 100
      // attributes.
      std::string record = "p" + std::to_string(i % kProducts);
      std::string attribute = "a" + std::to_string(i / kProducts);
      std::string doc = "{\"_id\":\"" + id + "\",\"attribute\":\"" + attribute + "\",\"created_at\":" +
                        std::to_string(1700000000000 + i) + ",\"record\":\"" + record +
                        "\",\"value\":{\"kind\":\"text\",\"text\":\"observed value number " + std::to_string(i) +
                        " of the generated research\"}}";
      must(db->execute_cached("INSERT INTO \"values\" (id, record, attribute, doc) VALUES (?1, ?2, ?3, ?4)",
                              {id, record, attribute, doc})
               .ok());
    }
    // The fixed seed gives the same attachment bytes in every run, so archive sizes can be
    // compared between runs.
    std::mt19937_64 random(7);
    Bytes blob(kAttachmentBytes);
    for (int i = 0; with_attachments && i < kAttachments; ++i) {
      // Keeps the low 8 bits of each draw. Random bytes hardly compress, so the attachments keep
      // their full weight in the archive.
      for (auto& b : blob) b = static_cast<uint8_t>(random());
      must(db->execute_cached("INSERT INTO media (key, name, mime, bytes, created_at) VALUES (?1, ?2, 'image/png', ?3, 1)",
                              {"m" + std::to_string(i), "photo.png", blob})
               .ok());
    }
    must(tx->commit().ok());
    return file;
  }
}

fs::path generated_database() {
  static const fs::path path = generate(true);
  return path;
}

Bytes export_of(const fs::path& path) {
  auto db = store::localdb::open_database(path);
  auto bytes = store::bundle::export_research_file(*db);
  must(bytes.ok());
  return std::move(bytes).value();
}

const Bytes& generated_archive() {
  static const Bytes archive = export_of(generated_database());
  return archive;
}

// The same rows without the attachments: the import's row rate apart from writing
// 200 MiB of blobs.
const Bytes& rows_only_archive() {
  static const Bytes archive = export_of(generate(false));
  return archive;
}

// The archive's entries as files, and the archive itself, for the reference tools.
const fs::path& reference_files() {
  static const fs::path dir = [] {
    fs::path out = bench_dir("entries");
    must(store::bundle::read_zip_entries(generated_archive(), [&](const std::string& name, Bytes bytes) {
           fs::path file = out / "entries" / name;
           // An entry name may contain folders, which have to exist before the file can be opened.
           fs::create_directories(file.parent_path());
           // The temporary stream closes at the end of the statement, so the file is flushed
           // before a tool reads it.
           std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
           return base::Result<void, store::StoreError>(base::Ok());
         }).ok());
    // Placed beside the entries folder, not in it, so that zip's recursive run over that folder
    // does not pack the archive too.
    std::ofstream(out / "archive.zip", std::ios::binary)
        .write(reinterpret_cast<const char*>(generated_archive().data()),
               static_cast<std::streamsize>(generated_archive().size()));
    return out;
  }();
  return dir;
}

double seconds_of(const std::string& command) {
  auto start = std::chrono::steady_clock::now();
  must(std::system(command.c_str()) == 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Export(benchmark::State& state) {
  generated_archive();  // the fixture is built outside the timing
  auto db = store::localdb::open_database(generated_database());
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto archive = store::bundle::export_research_file(*db);
    must(archive.ok());
    bytes = archive->size();
  }
  // Throughput counts the bytes of the finished archive, not of the database, and the zip
  // reference uses the same measure.
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["archive_MiB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// zip -6 of the same entries: text entries deflated, attachments stored (-n).
void BM_Zip6Reference(benchmark::State& state) {
  const fs::path& dir = reference_files();
  for (auto _ : state) {
    // zip updates an archive that already exists, so the last result is removed to make each run
    // build a new one. The removal falls outside the reported time.
    fs::remove(dir / "reference.zip");
    state.SetIterationTime(
        seconds_of("cd '" + (dir / "entries").string() + "' && zip -q -6 -X -n .png:.jpg -r ../reference.zip ."));
  }
  state.SetBytesProcessed(static_cast<int64_t>(generated_archive().size()) * state.iterations());
}
BENCHMARK(BM_Zip6Reference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ReadResearchFile(benchmark::State& state) {
  generated_archive();
  for (auto _ : state) {
    auto file = store::bundle::read_research_file(generated_archive());
    must(file.ok());
    benchmark::DoNotOptimize(file->id);
  }
  state.SetBytesProcessed(static_cast<int64_t>(generated_archive().size()) * state.iterations());
}
BENCHMARK(BM_ReadResearchFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Only the entries read whole and checked, without parsing the table lines: what the
// Python reference below does.
void BM_ReadZipEntries(benchmark::State& state) {
  generated_archive();
  for (auto _ : state) {
    // Adding up the sizes uses every entry's bytes, as the Python command does with its sum of
    // lengths.
    std::size_t total = 0;
    must(store::bundle::read_zip_entries(generated_archive(), [&](const std::string&, Bytes bytes) {
           total += bytes.size();
           return base::Result<void, store::StoreError>(base::Ok());
         }).ok());
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(generated_archive().size()) * state.iterations());
}
BENCHMARK(BM_ReadZipEntries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Python's zipfile reading every entry whole (CRCs checked), from the archive file.
void BM_PythonZipfileReference(benchmark::State& state) {
  const fs::path archive = reference_files() / "archive.zip";
  // The newlines reach Python as line breaks inside the shell's double quotes, and the
  // single-quoted path arrives as sys.argv[1].
  const std::string command = "python3 -c \"import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\n"
                              "n=sum(len(z.read(i)) for i in z.infolist())\" '" + archive.string() + "'";
  for (auto _ : state) state.SetIterationTime(seconds_of(command));
  state.SetBytesProcessed(static_cast<int64_t>(generated_archive().size()) * state.iterations());
}
BENCHMARK(BM_PythonZipfileReference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void whole_import(benchmark::State& state, const Bytes& archive, int64_t rows) {
  // (the archive reference was built before the first iteration)
  const fs::path dir = bench_dir("import");
  // Numbers the files import-0, import-1 and so on, so each iteration imports into a database of
  // its own.
  int run = 0;
  for (auto _ : state) {
    // Opening the new database is kept out of the timing; reading the archive and writing its rows
    // are both inside it.
    state.PauseTiming();
    fs::path file = dir / ("import-" + std::to_string(run++) + ".sqlite");
    auto db = store::localdb::open_database(file);
    must(db.ok());
    state.ResumeTiming();
    auto read = store::bundle::read_research_file(archive);
    must(read.ok());
    must(store::bundle::import_into_database(*db, *read).ok());
  }
  // kIsRate divides the total by the elapsed time: three runs of 50,701 rows make 152,103, so 3
  // seconds in all would show 50,701 rows per second.
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}

void BM_WholeImport(benchmark::State& state) {
  // One database row, 500 products, 50,000 values and 200 attachments make 50,701. The sum has to
  // follow what generate inserts, or the rate is off.
  whole_import(state, generated_archive(), 1 + kProducts + kValues + kAttachments);
}
BENCHMARK(BM_WholeImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_WholeImportRowsOnly(benchmark::State& state) {
  // No attachments here, so the count is 50,501.
  whole_import(state, rows_only_archive(), 1 + kProducts + kValues);
}
BENCHMARK(BM_WholeImportRowsOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

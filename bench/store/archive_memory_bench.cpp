// Peak memory and time of whole research archive imports and exports, each run in a
// child process of its own so that its peak resident size is its own (the parent
// holds no fixture; fixtures are files made by other children):
// - a values table of about 400 MB of text that deflates to a few MB, imported, beside
//   the same rows written through local_mutate (products:update, 1,000 cells a call,
//   silent);
// - an archive of about 100 MB of attachments (100 x 1 MiB) with 20,000 value rows,
//   exported from its database and imported again.
// Figures: manual time is the child's wall time (process start excluded), and the
// counter peak_rss_MiB the child's ru_maxrss.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "store/bundle/export_research_file.h"
#include "store/bundle/import_into_database.h"
#include "store/bundle/research_file.h"
#include "store/bundle/zip_writer.h"
#include "store/child_run.h"
#include "store/commands/mutate_command.h"
#include "store/commands/registry_commands.h"
#include "store/localdb/events.h"
#include "store/localdb/open_database.h"
#include "store/state/startup.h"

namespace {

namespace fs = std::filesystem;
using archive_bench::in_child;
using archive_bench::must;
using archive_bench::report;
using archive_bench::work_dir;
using store::bundle::Bytes;
using Json = nlohmann::ordered_json;

constexpr std::size_t kLargeTableBytes = std::size_t{400} << 20;
constexpr std::size_t kValueTextBytes = 2000;  // the text of one cell; a line is ~2.1 kB
constexpr int kMutateBatch = 1000;
constexpr int kMemoryAttachments = 100;
constexpr std::size_t kMemoryAttachmentBytes = std::size_t{1} << 20;
constexpr int kAttachmentArchiveValues = 20'000;

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Mostly the same words with the row's number every sentence: deflates by about a
// hundred, like the real tables it stands for (and below the import's ratio bound).
std::string value_text(int i) {
  std::string text;
  for (int sentence = 0; text.size() < kValueTextBytes; ++sentence) {
    text += "cell " + std::to_string(i * 7 + sentence) + " was observed in the generated research; ";
  }
  text.resize(kValueTextBytes);
  return text;
}

int large_table_rows() { return static_cast<int>(kLargeTableBytes / (kValueTextBytes + 100)); }

// The 400 MB-table archive, written by the project's own zip writer.
const fs::path& large_table_archive() {
  static const fs::path path = [] {
    fs::path file = work_dir() / "large-table.zip";
    in_child([&] {
      std::string values;
      values.reserve(kLargeTableBytes + (std::size_t{8} << 20));
      for (int i = 0; i < large_table_rows(); ++i) {
        values += "{\"_id\":\"v" + std::to_string(i) + "\",\"attribute\":\"a" + std::to_string(i) +
                  "\",\"record\":\"p0\",\"value\":\"" + value_text(i) + "\"}\n";
      }
      auto zip = store::bundle::ZipWriter::create();
      must(zip.ok());
      using Method = store::bundle::ZipWriter::Method;
      auto add = [&](const char* name, std::string text) {
        must(zip->add(name, Bytes(text.begin(), text.end()), Method::Deflate, {}).ok());
      };
      add("manifest.json", R"({"format":"vantrelo-db","schemaVersion":"2"})");
      add("databases.ndjson", "{\"_id\":\"large\",\"name\":\"Large\"}\n");
      add("products.ndjson", "{\"_id\":\"p0\",\"name\":\"Product\"}\n");
      add("values.ndjson", std::move(values));
      auto bytes = zip->finish();
      must(bytes.ok());
      write_file(file, *bytes);
    });
    return file;
  }();
  return path;
}

void import_file(const fs::path& archive, const fs::path& database) {
  Bytes bytes = read_file(archive);
  auto db = store::localdb::open_database(database);
  must(db.ok());
  auto read = store::bundle::read_research_file(bytes);
  must(read.ok());
  must(store::bundle::import_into_database(*db, *read).ok());
}

void BM_LargeTableImport(benchmark::State& state) {
  const fs::path& archive = large_table_archive();
  int run_number = 0;
  for (auto _ : state) {
    fs::path database = work_dir() / ("large-import-" + std::to_string(run_number++) + ".sqlite");
    report(state, in_child([&] { import_file(archive, database); }));
    fs::remove(database);
  }
  state.counters["archive_MiB"] = static_cast<double>(fs::file_size(archive)) / (1 << 20);
  state.counters["rows"] = large_table_rows();
}
BENCHMARK(BM_LargeTableImport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The same value rows written by the store's own mutation path into a new database.
void BM_LargeTableLocalMutate(benchmark::State& state) {
  int run_number = 0;
  for (auto _ : state) {
    fs::path root = work_dir() / ("mutate-" + std::to_string(run_number++));
    report(state, in_child([&] {
             namespace cmd = store::commands;
             store::state::ResearchDatabaseSeam seam{store::localdb::open_database,
                                                     store::localdb::write_creation_event};
             auto store = store::state::new_store_state(root, seam);
             auto ignore = [](const cmd::StoreChanged&) {};
             auto created = cmd::local_db_create(*store, ignore, "Large", "org");
             must(created.ok());
             const std::string db = (*created)["id"].get<std::string>();
             auto product = cmd::local_mutate(*store, ignore, {db, "products:insert", Json{{"name", "P"}}, true, {}, {}});
             must(product.ok());
             const std::string record = product->get<std::string>();
             for (int start = 0; start < large_table_rows(); start += kMutateBatch) {
               Json values = Json::array();
               for (int i = start; i < std::min(start + kMutateBatch, large_table_rows()); ++i) {
                 values.push_back(Json{{"attribute", "a" + std::to_string(i)}, {"value", value_text(i)}});
               }
               auto updated = cmd::local_mutate(
                   *store, ignore, {db, "products:update", Json{{"product", record}, {"values", values}}, true, {}, {}});
               must(updated.ok());
             }
           }));
    fs::remove_all(root);
  }
  state.counters["rows"] = large_table_rows();
}
BENCHMARK(BM_LargeTableLocalMutate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// A research database with 100 MiB of attachments (random bytes, so they are what
// they are in the archive) and 20,000 value rows.
const fs::path& attachment_database() {
  static const fs::path path = [] {
    fs::path file = work_dir() / "attachments.sqlite";
    in_child([&] {
      auto db = store::localdb::open_database(file);
      must(db.ok());
      auto tx = db->transaction();
      must(tx.ok());
      must(db->execute("INSERT INTO databases (id, doc) VALUES ('files', '{\"_id\":\"files\",\"name\":\"Files\"}')").ok());
      must(db->execute("INSERT INTO products (id, doc) VALUES ('p0', '{\"_id\":\"p0\"}')").ok());
      for (int i = 0; i < kAttachmentArchiveValues; ++i) {
        std::string id = "v" + std::to_string(i);
        std::string doc = "{\"_id\":\"" + id + "\",\"attribute\":\"a" + std::to_string(i) +
                          "\",\"record\":\"p0\",\"value\":\"value " + std::to_string(i) + "\"}";
        must(db->execute_cached("INSERT INTO \"values\" (id, record, attribute, doc) VALUES (?1, 'p0', ?2, ?3)",
                                {id, "a" + std::to_string(i), doc})
                 .ok());
      }
      std::mt19937_64 random(11);
      Bytes blob(kMemoryAttachmentBytes);
      for (int i = 0; i < kMemoryAttachments; ++i) {
        for (auto& b : blob) b = static_cast<uint8_t>(random());
        must(db->execute_cached("INSERT INTO media (key, name, mime, bytes, created_at) VALUES (?1, ?2, 'image/png', ?3, 1)",
                                {"m" + std::to_string(i), "scan.png", blob})
                 .ok());
      }
      must(tx->commit().ok());
    });
    return file;
  }();
  return path;
}

const fs::path& attachment_archive() {
  static const fs::path path = [] {
    fs::path file = work_dir() / "attachments.zip";
    in_child([&] {
      auto db = store::localdb::open_database(attachment_database());
      must(db.ok());
      auto bytes = store::bundle::export_research_file(*db);
      must(bytes.ok());
      write_file(file, *bytes);
    });
    return file;
  }();
  return path;
}

void BM_AttachmentArchiveExport(benchmark::State& state) {
  const fs::path& database = attachment_database();
  for (auto _ : state) {
    report(state, in_child([&] {
             auto db = store::localdb::open_database(database);
             must(db.ok());
             auto bytes = store::bundle::export_research_file(*db);
             must(bytes.ok());
             benchmark::DoNotOptimize(bytes->data());
           }));
  }
}
BENCHMARK(BM_AttachmentArchiveExport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_AttachmentArchiveImport(benchmark::State& state) {
  const fs::path& archive = attachment_archive();
  int run_number = 0;
  for (auto _ : state) {
    fs::path database = work_dir() / ("attachments-import-" + std::to_string(run_number++) + ".sqlite");
    report(state, in_child([&] { import_file(archive, database); }));
    fs::remove(database);
  }
  state.counters["archive_MiB"] = static_cast<double>(fs::file_size(archive)) / (1 << 20);
}
BENCHMARK(BM_AttachmentArchiveImport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The archive named by ARCHIVE_BENCH_IMPORT imported into a fresh database, for the
// full-size cap runs of scripts/archive-caps; a refusal is reported as the
// benchmark's label with the import's text, beside the time and peak it took.
void BM_ImportArchiveFile(benchmark::State& state) {
  const char* named = std::getenv("ARCHIVE_BENCH_IMPORT");
  if (!named) {
    state.SkipWithError("ARCHIVE_BENCH_IMPORT names no archive");
    return;
  }
  const fs::path archive(named);
  const fs::path failure = work_dir() / "failure.txt";
  for (auto _ : state) {
    fs::path database = work_dir() / "named-import.sqlite";
    fs::remove(failure);
    report(state, in_child([&] {
             // Read in place, as a picked file is.
             auto source = store::bundle::ArchiveSource::open_file(archive);
             must(source.ok());
             auto db = store::localdb::open_database(database);
             must(db.ok());
             auto read = store::bundle::read_research_file(*source);
             auto imported = read.ok() ? store::bundle::import_into_database(*db, *read)
                                       : base::Result<void, store::StoreError>(base::Err(read.error()));
             if (!imported.ok()) std::ofstream(failure) << imported.error().message;
           }));
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(database.string() + suffix);
    if (fs::exists(failure)) {
      std::ifstream in(failure);
      std::string message(std::istreambuf_iterator<char>(in), {});
      state.SetLabel("refused: " + message);
    }
  }
  state.counters["archive_MiB"] = static_cast<double>(fs::file_size(archive)) / (1 << 20);
}
BENCHMARK(BM_ImportArchiveFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

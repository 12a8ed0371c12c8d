// Research archives of whole registered databases, each run in a child process of its
// own (store/child_run.h) so that its peak resident size is its own:
// - BM_DatabaseExport, BM_DatabaseImport: a database of about 420 MB and of about 2 GB
//   (attachments of 4 MiB of random bytes and 20,000 values), exported as the save
//   dialog's export streams it and imported into a fresh data folder as a picked file
//   is; every imported attachment is compared with its source afterwards;
// - BM_ImportByBytes, BM_ImportByPick: one archive of about 31 MB imported from the
//   interface's byte list (the request body's JSON text, parsed as the command gate
//   parses it, then the command's argument) and from the picked file;
// - BM_RoundTrip: the round trip named by ARCHIVE_BENCH_ROUND_TRIP ("database:MB" or
//   "note:MB", a note whose body holds an image of that size as a data URL), for
//   scripts/archive-caps; a run without it is skipped.
// Figures: manual time is the child's wall time (process start excluded), peak_rss_MiB
// its ru_maxrss; a round trip reports both halves as counters.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "base/json/command_body.h"
#include "base/text/base64.h"
#include "ipc/arg_readers.h"
#include "store/bundle/archive_source.h"
#include "store/child_run.h"
#include "store/commands/research_file_commands.h"
#include "store/state/database_files.h"
#include "store/state/import_research_file.h"
#include "store/state/startup.h"

namespace {

namespace fs = std::filesystem;
using archive_bench::ChildRun;
using archive_bench::in_child;
using archive_bench::must;
using archive_bench::report;
using archive_bench::work_dir;
using Bytes = std::vector<uint8_t>;
using Json = nlohmann::ordered_json;

constexpr std::size_t kLargeAttachmentBytes = std::size_t{4} << 20;
constexpr std::size_t kSmallAttachmentBytes = std::size_t{1} << 20;
// Below this many MB a database's attachments are of 1 MiB, so that a small archive
// still holds several.
constexpr int kSmallDatabaseMb = 100;
constexpr int kRoundTripValues = 20'000;
constexpr int kMegabyte = 1'000'000;

double mib(uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

void fill_random(Bytes& bytes, std::mt19937_64& random) {
  for (std::size_t at = 0; at < bytes.size(); at += 8) {
    uint64_t word = random();
    std::memcpy(bytes.data() + at, &word, std::min<std::size_t>(8, bytes.size() - at));
  }
}

// The rows a database holds besides its attachments or its note.
void add_values(store::sqlite::Connection& db) {
  must(db.execute("INSERT INTO products (id, doc) VALUES ('p0', '{\"_id\":\"p0\",\"name\":\"Product\"}')").ok());
  for (int i = 0; i < kRoundTripValues; ++i) {
    const std::string id = "v" + std::to_string(i);
    const std::string doc = "{\"_id\":\"" + id + "\",\"attribute\":\"a" + std::to_string(i) +
                            "\",\"record\":\"p0\",\"value\":\"value " + std::to_string(i) + "\"}";
    must(db.execute_cached("INSERT INTO \"values\" (id, record, attribute, doc) VALUES (?1, 'p0', ?2, ?3)",
                           {id, "a" + std::to_string(i), doc})
             .ok());
  }
}

void add_attachments(store::sqlite::Connection& db, int megabytes) {
  const std::size_t each = megabytes < kSmallDatabaseMb ? kSmallAttachmentBytes : kLargeAttachmentBytes;
  const auto count = static_cast<int>(static_cast<uint64_t>(megabytes) * kMegabyte / each);
  std::mt19937_64 random(static_cast<uint64_t>(megabytes));
  Bytes blob(each);
  for (int i = 0; i < count; ++i) {
    fill_random(blob, random);
    must(db.execute_cached("INSERT INTO media (key, name, mime, bytes, created_at) VALUES (?1, 'scan.png', "
                           "'image/png', ?2, 1)",
                           {"m" + std::to_string(i), blob})
             .ok());
  }
}

// A note whose body is one image of `megabytes` MB as a data URL, the way the editor
// keeps a pasted picture: one values row points at one snapshot.
void add_note(store::sqlite::Connection& db, int megabytes) {
  Bytes image(static_cast<std::size_t>(megabytes) * kMegabyte / 4 * 3);
  std::mt19937_64 random(7);
  fill_random(image, random);
  const std::string url =
      "data:image/png;base64," + base::encode_base64(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  // Keys in byte order, as the import writes a document back.
  nlohmann::json content = {
      {"type", "doc"}, {"content", nlohmann::json::array({{{"type", "image"}, {"attrs", {{"src", url}}}}})}};
  must(db.execute_cached("INSERT INTO snapshots (key, version, content) VALUES ('note-1', 1, ?1)", {content.dump()})
           .ok());
  must(db.execute("INSERT INTO \"values\" (id, record, attribute, doc) VALUES ('note-value', 'p0', 'notes', "
                  "'{\"_id\":\"note-value\",\"attribute\":\"notes\",\"record\":\"p0\",\"value\":{\"note\":\"note-1\"}}')")
           .ok());
}

enum class Kind { Attachments, Note };

struct Fixture {
  fs::path root;  // the data folder of its store
  std::string id;
  fs::path archive;
};

fs::path database_file(const Fixture& fixture) { return fixture.root / "local" / (fixture.id + ".sqlite"); }

// A registered database in a store of its own, and its archive as the export writes it
// (whose run is measured by `exported`, when given). Made once per kind and size.
const Fixture& fixture(Kind kind, int megabytes, ChildRun* exported = nullptr) {
  static std::map<std::pair<Kind, int>, Fixture> made;
  auto found = made.find({kind, megabytes});
  if (found != made.end()) return found->second;
  const std::string name = (kind == Kind::Note ? "note-" : "database-") + std::to_string(megabytes);
  Fixture fresh{work_dir() / name, "", work_dir() / (name + ".zip")};
  const fs::path id_file = work_dir() / (name + ".id");
  in_child([&] {
    auto store = store::state::new_store_state(fresh.root);
    auto entry = store::state::create_database(*store, "Research " + name, "org");
    must(entry.ok());
    auto filled = store->with_database(entry->id, [&](store::sqlite::Connection& db) -> store::Result<void> {
      TRY_ASSIGN(auto tx, db.transaction());
      add_values(db);
      if (kind == Kind::Note) {
        add_note(db, megabytes);
      } else {
        add_attachments(db, megabytes);
      }
      return tx.commit();
    });
    must(filled.ok());
    std::ofstream(id_file) << entry->id;
  });
  std::ifstream(id_file) >> fresh.id;
  ChildRun run = in_child([&] {
    auto store = store::state::new_store_state(fresh.root);
    must(store::state::write_database_export(*store, fresh.id, fresh.archive).ok());
  });
  if (exported) *exported = run;
  return made.emplace(std::pair{kind, megabytes}, std::move(fresh)).first->second;
}

// The imported database holds what its source held: the same attachments and note
// bodies, byte for byte (compared in a child, outside any measured run, one row a side
// at a time).
void check_same(const Fixture& source, const fs::path& imported) {
  in_child([&] {
    using store::sqlite::Connection;
    auto a = Connection::open(database_file(source), Connection::Mode::ReadOnly);
    auto b = Connection::open(imported, Connection::Mode::ReadOnly);
    must(a.ok() && b.ok());
    struct Table {
      const char* keys;
      const char* count;
      const char* bytes;
    };
    const Table tables[] = {
        {"SELECT key FROM media", "SELECT COUNT(*) FROM media", "SELECT bytes FROM media WHERE key = ?1"},
        {"SELECT key FROM snapshots", "SELECT COUNT(*) FROM snapshots",
         "SELECT CAST(content AS BLOB) FROM snapshots WHERE key = ?1"},
    };
    auto one = [](Connection& db, const char* sql, const std::string& key) {
      auto statement = db.prepare(sql);
      must(statement.ok());
      auto bytes = statement->query_row({key}, [](const store::sqlite::Row& row) { return row.blob(0); });
      must(bytes.ok());
      return std::move(bytes).value();
    };
    auto count = [](Connection& db, const char* sql) {
      auto statement = db.prepare(sql);
      must(statement.ok());
      auto n = statement->query_row({}, [](const store::sqlite::Row& row) { return row.int64(0); });
      must(n.ok());
      return *n;
    };
    for (const Table& table : tables) {
      must(count(*a, table.count) == count(*b, table.count));
      auto keys = a->prepare(table.keys);
      must(keys.ok());
      must(keys->for_each({}, [&](const store::sqlite::Row& row) -> store::Result<void> {
                  TRY_ASSIGN(auto key, row.text(0));
                  must(one(*a, table.bytes, key) == one(*b, table.bytes, key));
                  return base::Ok();
                })
               .ok());
    }
  });
}

// Imports the archive into a fresh data folder, as the pick does once the dialog has
// answered, and checks what arrived; the folder is removed afterwards.
ChildRun import_picked(const Fixture& source, const std::string& folder) {
  const fs::path root = work_dir() / folder;
  ChildRun run = in_child([&] {
    auto store = store::state::new_store_state(root);
    auto archive = store::bundle::ArchiveSource::open_file(source.archive);
    must(archive.ok());
    must(store::commands::local_db_import_bundle(*store, nullptr, *archive).ok());
  });
  check_same(source, root / "local" / (source.id + ".sqlite"));
  fs::remove_all(root);
  return run;
}

void sizes(benchmark::State& state, const Fixture& fixture) {
  state.counters["database_MiB"] = mib(fs::file_size(database_file(fixture)));
  state.counters["archive_MiB"] = mib(fs::file_size(fixture.archive));
}

void BM_DatabaseExport(benchmark::State& state) {
  for (auto _ : state) {
    ChildRun run;
    const Fixture& made = fixture(Kind::Attachments, static_cast<int>(state.range(0)), &run);
    // A fixture made by an earlier run is exported again, as a second save would.
    if (run.seconds == 0) {
      run = in_child([&] {
        auto store = store::state::new_store_state(made.root);
        must(store::state::write_database_export(*store, made.id, made.archive).ok());
      });
    }
    report(state, run);
    sizes(state, made);
  }
}
BENCHMARK(BM_DatabaseExport)->Arg(420)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_DatabaseImport(benchmark::State& state) {
  const Fixture& made = fixture(Kind::Attachments, static_cast<int>(state.range(0)));
  int run_number = 0;
  for (auto _ : state) {
    report(state, import_picked(made, "import-" + std::to_string(run_number++)));
    sizes(state, made);
  }
}
BENCHMARK(BM_DatabaseImport)->Arg(420)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

constexpr int kByteListArchiveMb = 31;

// The request body the interface sends with the archive's bytes: {"bytes":[80,75,...]}.
const fs::path& byte_list_body(const Fixture& source) {
  static const fs::path path = [&] {
    fs::path file = work_dir() / "byte-list-body.json";
    in_child([&] {
      std::ifstream in(source.archive, std::ios::binary);
      std::ofstream out(file, std::ios::binary);
      out << "{\"bytes\":[";
      bool first = true;
      for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        if (!first) out << ',';
        out << static_cast<unsigned>(static_cast<uint8_t>(*it));
        first = false;
      }
      out << "]}";
    });
    return file;
  }();
  return path;
}

void BM_ImportByBytes(benchmark::State& state) {
  const Fixture& made = fixture(Kind::Attachments, kByteListArchiveMb);
  const fs::path& body = byte_list_body(made);
  const fs::path root = work_dir() / "import-bytes";
  for (auto _ : state) {
    report(state, in_child([&] {
             framework::InvokeMessage message;
             message.command = "local_db_import_bundle";
             {
               // The gate reads the whole body, parses it and lets the text go.
               std::ifstream in(body, std::ios::binary);
               const std::string text((std::istreambuf_iterator<char>(in)), {});
               auto parsed = base::json::parse_command_body(text);
               must(parsed.ok());
               message.body = std::move(parsed).value();
             }
             auto bytes = ipc::bytes_arg_from_command({message.command, "bytes", message});
             must(bytes.ok());
             auto store = store::state::new_store_state(root);
             must(store::commands::local_db_import_bundle(*store, nullptr, *bytes).ok());
           }));
    check_same(made, root / "local" / (made.id + ".sqlite"));
    fs::remove_all(root);
  }
  state.counters["archive_MiB"] = mib(fs::file_size(made.archive));
  state.counters["body_MiB"] = mib(fs::file_size(body));
}
BENCHMARK(BM_ImportByBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_ImportByPick(benchmark::State& state) {
  const Fixture& made = fixture(Kind::Attachments, kByteListArchiveMb);
  for (auto _ : state) report(state, import_picked(made, "import-pick"));
  state.counters["archive_MiB"] = mib(fs::file_size(made.archive));
}
BENCHMARK(BM_ImportByPick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_RoundTrip(benchmark::State& state) {
  const char* named = std::getenv("ARCHIVE_BENCH_ROUND_TRIP");
  const std::string spec = named ? named : "";
  const auto colon = spec.find(':');
  const std::string kind = spec.substr(0, colon);
  if (colon == std::string::npos || (kind != "database" && kind != "note")) {
    state.SkipWithError("ARCHIVE_BENCH_ROUND_TRIP names no round trip (database:MB or note:MB)");
    return;
  }
  const int megabytes = std::atoi(spec.c_str() + colon + 1);
  for (auto _ : state) {
    ChildRun exported;
    const Fixture& made = fixture(kind == "note" ? Kind::Note : Kind::Attachments, megabytes, &exported);
    ChildRun imported = import_picked(made, "round-trip");
    state.SetIterationTime(exported.seconds + imported.seconds);
    state.counters["export_s"] = exported.seconds;
    state.counters["export_peak_MiB"] = exported.peak_rss_mib;
    state.counters["import_s"] = imported.seconds;
    state.counters["import_peak_MiB"] = imported.peak_rss_mib;
    sizes(state, made);
  }
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

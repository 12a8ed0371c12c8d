// Research-file import into the store.
#include "store/state/import_research_file.h"

#include <memory>

#include "store/bundle/export_research_file.h"
#include "store/bundle/import_into_database.h"
#include "store/bundle/research_file.h"
#include "store/common/clock.h"
#include "store/state/database_files.h"
#include "store/state/export_destination.h"

namespace store::state {
namespace {

Result<int64_t> count_rows(Connection& db, std::string_view sql) {
  TRY_ASSIGN(auto stmt, db.prepare_cached(sql));
  return stmt.query_row({}, [](const sqlite::Row& row) { return row.int64(0); });
}

Result<registry::DatabaseCounts> read_counts(Connection& db) {
  registry::DatabaseCounts counts;
  TRY_ASSIGN(counts.patent, count_rows(db, "SELECT COUNT(*) FROM patents"));
  TRY_ASSIGN(counts.product, count_rows(db, "SELECT COUNT(*) FROM products"));
  TRY_ASSIGN(counts.paper, count_rows(db, "SELECT COUNT(*) FROM papers"));
  TRY_ASSIGN(counts.standard, count_rows(db, "SELECT COUNT(*) FROM standards"));
  return counts;
}

// Refuses an id that is live or in the trash here.
Result<void> check_not_registered(StoreState& state, std::string_view id) {
  return state.with_registry([&](Connection& registry) -> Result<void> {
    TRY_ASSIGN(auto stmt, registry.prepare("SELECT deletedAt FROM databases WHERE id = ?1"));
    TRY_ASSIGN(auto row, stmt.query_optional({id}, [](const sqlite::Row& r) { return r.optional_int64(0); }));
    if (!row) return base::Ok();
    if (!*row) return base::Err(StoreError::io("this research already exists on this device"));
    return base::Err(
        StoreError::io("This research is in the trash. Restore it or delete it permanently first."));
  });
}

constexpr int kExportBusyTimeoutMs = 5000;

// An archive may unpack to no more than the disk holds where its database goes: the
// bound on the time a bomb can take, which what the export writes never passes.
bundle::ZipReadLimits limits_for(StoreState& state) {
  bundle::ZipReadLimits limits = bundle::import_limits();
  std::error_code ec;
  std::filesystem::path dir = state.local_dir();
  while (!dir.empty() && !std::filesystem::exists(dir, ec)) dir = dir.parent_path();
  auto space = std::filesystem::space(dir.empty() ? std::filesystem::path(".") : dir, ec);
  if (!ec) limits.max_unpacked_bytes = space.available;
  limits.cancelled = state.import_cancels().join();
  return limits;
}

}  // namespace

std::filesystem::path importing_path(const std::filesystem::path& database_file) {
  std::filesystem::path path = database_file;
  path += kImportingSuffix;
  return path;
}

void remove_import_leftovers(const std::filesystem::path& local_dir) {
  std::error_code ec;
  std::vector<std::filesystem::path> leftovers;
  for (std::filesystem::directory_iterator it(local_dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (std::string_view companion : {"", "-wal", "-shm", "-journal"}) {
      if (name.ends_with(std::string(kImportingSuffix) + std::string(companion))) leftovers.push_back(it->path());
    }
  }
  for (const auto& file : leftovers) std::filesystem::remove(file, ec);
}

Result<registry::DatabaseEntry> import_research_file(StoreState& state, const bundle::ArchiveSource& source,
                                                    const ResearchFileReader& read_research_file) {
  if (!read_research_file) return base::Err(StoreError::io("research file import is not available"));
  TRY_ASSIGN(ReadResearchFile file, read_research_file(source, limits_for(state)));
  TRY_VOID(check_path_segment(file.id));
  // Two imports of one archive must not both pass the registry check and then write
  // into the same file.
  auto reservation = state.reserve_id(file.id);
  if (!reservation) return base::Err(StoreError::io("this research is being imported already"));
  TRY_VOID(check_not_registered(state, file.id));

  const std::filesystem::path path = state.database_path(file.id);
  // The rows go into a file of another name, which becomes the database's file only
  // once they are committed: an import that is killed leaves no file that looks like
  // a database, and the next start removes what it left.
  const std::filesystem::path importing = importing_path(path);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return base::Err(StoreError::io(ec.message()));
  // An unregistered leftover of the same id is never written into.
  TRY_VOID(remove_database_files(path));
  TRY_VOID(remove_database_files(importing));
  // Until the registry row exists the files are unreachable, so every failure up to
  // there removes them again; the connection closes first.
  auto fail = [&](StoreError error, std::optional<Connection> open) -> Result<registry::DatabaseEntry> {
    open.reset();
    (void)remove_database_files(importing);
    (void)remove_database_files(path);
    return base::Err(std::move(error));
  };

  registry::DatabaseEntry entry;
  {
    auto opened = state.research().open_database(importing);
    if (!opened.ok()) return fail(std::move(opened).error(), std::nullopt);
    Connection connection = std::move(opened).value();
    if (auto imported = file.import_into_database(connection); !imported.ok()) {
      return fail(std::move(imported).error(), std::move(connection));
    }
    auto counts = read_counts(connection);
    if (!counts.ok()) {
      return fail(StoreError::sqlite(std::move(counts).error().message), std::move(connection));
    }
    entry.counts = *counts;
  }  // the last connection closes: the log is checkpointed into the file and removed
  std::filesystem::rename(importing, path, ec);
  if (ec) return fail(StoreError::io(ec.message()), std::nullopt);
  (void)remove_database_files(importing);  // companions a close left behind

  auto reopened = state.research().open_database(path);
  if (!reopened.ok()) return fail(std::move(reopened).error(), std::nullopt);
  Connection connection = std::move(reopened).value();
  entry.id = file.id;
  entry.name = file.name;
  entry.created_at = entry.updated_at = now_unix_ms();
  auto registered = state.with_registry(
      [&](Connection& registry) { return registry::insert_registry_database(registry, entry); });
  if (!registered.ok()) return fail(std::move(registered).error(), std::move(connection));
  TRY_VOID(keep_connection(state, entry.id, std::move(connection)));
  return entry;
}

ResearchFileReader research_archive_reader() {
  return [](const bundle::ArchiveSource& source, const bundle::ZipReadLimits& limits) -> Result<ReadResearchFile> {
    TRY_ASSIGN(bundle::ResearchFile read, bundle::read_research_file(source, limits));
    auto file = std::make_shared<bundle::ResearchFile>(std::move(read));
    ReadResearchFile out{file->id, file->name, nullptr};
    out.import_into_database = [file](Connection& db) { return bundle::import_into_database(db, *file); };
    return out;
  };
}

Result<registry::DatabaseEntry> import_research_file(StoreState& state, const bundle::ArchiveSource& source) {
  return import_research_file(state, source, research_archive_reader());
}

std::filesystem::path export_scratch_dir(const StoreState& state) { return state.root() / "exports"; }

namespace {

// A read-only connection to a registered database's file, beside the store's own.
Result<Connection> export_connection(StoreState& state, std::string_view id) {
  // The registry check and a first open of the file, as for every database command.
  TRY_VOID(state.with_database(id, [](Connection&) -> Result<void> { return base::Ok(); }));
  TRY_ASSIGN(Connection db, Connection::open(state.database_path(id), Connection::Mode::ReadOnly));
  // A writer's commit may hold the file for a moment when the snapshot is taken.
  TRY_VOID(db.set_busy_timeout_ms(kExportBusyTimeoutMs));
  return db;
}

}  // namespace

Result<void> write_database_export(StoreState& state, std::string_view id, const std::filesystem::path& destination) {
  TRY_ASSIGN(Connection db, export_connection(state, id));
  const auto record = state.root() / std::string(kExportPartRecord);
  return bundle::with_research_file(db, export_scratch_dir(state), [&](const std::filesystem::path& archive) {
    return save_export_archive(record, archive, destination);
  });
}

Result<base::io::AnonymousFile> with_database_export_bundle(StoreState& state, std::string_view id) {
  TRY_ASSIGN(Connection db, export_connection(state, id));
  return bundle::open_research_file(db, export_scratch_dir(state));
}

}  // namespace store::state

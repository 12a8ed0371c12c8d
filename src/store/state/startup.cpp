// Start-up passes of the store.
#include "store/state/startup.h"

#include "store/bundle/scratch_folder.h"
#include "store/registry/listings.h"
#include "store/state/export_destination.h"
#include "store/state/import_research_file.h"

namespace store::state {
namespace {

// Research database files below this version still have their patent column caches
// from before the corpus states were reset.
constexpr int64_t kFirstVersionWithFreshColumnCache = 11;

std::optional<int64_t> read_user_version(const std::filesystem::path& path) {
  auto db = Connection::open(path, Connection::Mode::ReadOnly);
  if (!db.ok()) return std::nullopt;
  auto version = schema::user_version(*db);
  if (!version.ok()) return std::nullopt;
  return *version;
}

}  // namespace

std::shared_ptr<StoreState> new_store_state(const std::filesystem::path& root, ResearchDatabaseSeam seam) {
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  std::filesystem::remove_all(root / "blobs" / "corpus", ec);
  auto state = std::make_shared<StoreState>(root, std::move(seam));
  // What exports that were killed midway left in the scratch folder; the folders of
  // exports still running, in another process on this store, stay.
  bundle::remove_abandoned_scratch_folders(export_scratch_dir(*state));
  remove_import_leftovers(state->local_dir());
  // Part files of exports into chosen files that were killed midway.
  remove_abandoned_export_parts(root / std::string(kExportPartRecord), std::nullopt);
  return state;
}

std::shared_ptr<StoreState> reset_stale_columnar_caches(std::shared_ptr<StoreState> state,
                                                        const std::filesystem::path& columnar_root) {
  auto listed = state->with_registry([](Connection& registry) { return registry::list_databases(registry); });
  std::vector<registry::DatabaseEntry> entries;
  if (listed.ok()) entries = std::move(listed).value();
  for (const auto& entry : entries) {
    // A registry row is outside input as far as paths go.
    if (!check_path_segment(entry.id).ok()) continue;
    std::filesystem::path file = state->database_path(entry.id);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) continue;  // a read-only open would not create it either
    auto version = read_user_version(file);
    if (!version || *version >= kFirstVersionWithFreshColumnCache) continue;
    std::filesystem::remove_all(columnar_root / entry.id, ec);
  }
  state->set_columnar_root(columnar_root);
  return state;
}

}  // namespace store::state

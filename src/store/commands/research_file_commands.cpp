// Research file command bodies.
#include "store/commands/research_file_commands.h"

#include "store/registry/entries_json.h"
#include "store/state/import_research_file.h"

namespace store::commands {

// Moves whole databases in and out as archives. Both imports meet in local_db_import_bundle, the
// picked one after opening its file, so announcing and answering happen in one place. The dialog
// variants treat a cancelled dialog as a success that answers null, apart from real failures.
Result<base::io::AnonymousFile> local_db_export_bundle(state::StoreState& state, std::string_view id) {
  return state::with_database_export_bundle(state, id);
}

JsonResult local_db_import_bundle(state::StoreState& state, const ChangeEmitter& emit,
                                  const bundle::ArchiveSource& archive) {
  TRY_ASSIGN(registry::DatabaseEntry entry, state::import_research_file(state, archive));
  // Reached only when the import has succeeded, since a failure or a cancelled import returns
  // above.
  if (emit) emit(StoreChanged{entry.id, true});
  return registry::serialize_database_entry(entry);
}

namespace {

// Shared by both dialogs, so a file saved by the export can be seen when picking one to import.
framework::FileFilter research_filter() { return framework::FileFilter{"Vantrelo research", {"zip"}}; }

}  // namespace

framework::OpenFileOptions import_pick_options() {
  framework::OpenFileOptions options;
  options.filter = research_filter();
  return options;
}

framework::SaveFileOptions export_save_options(const std::string& file_name) {
  framework::SaveFileOptions options;
  options.filter = research_filter();
  options.suggested_name = file_name;
  return options;
}

JsonResult local_db_export_bundle_to_file(state::StoreState& state, std::string_view id,
                                          framework::FileDialogs& dialogs, const std::string& file_name) {
  // The database is checked before the dialog asks where to write it.
  TRY_VOID(state.with_database(id, [](sqlite::Connection&) -> Result<void> { return base::Ok(); }));
  auto picked = dialogs.pick_save_file(export_save_options(file_name));
  if (!picked.ok()) return base::Err(StoreError::io(picked.error()));
  // Two layers: the outer result says whether the dialog worked, the inner option whether a file
  // was chosen.
  if (!*picked) return Json(nullptr);
  auto path = framework::path_from_picked(**picked);
  if (!path.ok()) return base::Err(StoreError::io(path.error()));
  // Must succeed before the answer is built, so a path is reported only for a finished export.
  TRY_VOID(state::write_database_export(state, id, *path));
  Json answer = Json::object();
  answer["path"] = *path;
  return answer;
}

JsonResult local_db_import_pick(state::StoreState& state, const ChangeEmitter& emit, framework::FileDialogs& dialogs) {
  auto picked = dialogs.pick_open_file(import_pick_options());
  if (!picked.ok()) return base::Err(StoreError::io(picked.error()));
  if (!*picked) return Json(nullptr);
  auto path = framework::path_from_picked(**picked);
  if (!path.ok()) return base::Err(StoreError::io(path.error()));
  // Opened before the import starts, so a file that cannot be opened creates no database.
  TRY_ASSIGN(bundle::ArchiveSource archive, bundle::ArchiveSource::open_file(*path));
  return local_db_import_bundle(state, emit, archive);
}

// Succeeds also when no import is running.
JsonResult local_db_import_cancel(state::StoreState& state) {
  state.import_cancels().cancel_running();
  return Json(nullptr);
}

}  // namespace store::commands

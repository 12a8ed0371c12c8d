// Bodies of the research file commands: a database's archive as bytes, and the import
// of archive bytes sent by the interface or read from a file the user picks.
#pragma once

#include <cstdint>
#include <vector>

#include "base/io/anonymous_file.h"
#include "framework/core/file_dialog.h"
#include "store/bundle/archive_source.h"
#include "store/commands/app_commands.h"
#include "store/commands/store_changed.h"
#include "store/common/store_result.h"

namespace store::commands {

using Bytes = std::vector<uint8_t>;

// The archive in a nameless file, to be read out whole.
Result<base::io::AnonymousFile> local_db_export_bundle(state::StoreState& state, std::string_view id);
// The archive streamed to a file the user picks in the save dialog, proposed under
// `file_name`: {"path": the file} once it is whole, or null when the user cancels.
JsonResult local_db_export_bundle_to_file(state::StoreState& state, std::string_view id,
                                          framework::FileDialogs& dialogs, const std::string& file_name);
// The new database entry; announces {db, registry: true} after the import only. A
// picked file is read in place, never copied into memory whole.
JsonResult local_db_import_bundle(state::StoreState& state, const ChangeEmitter& emit,
                                  const bundle::ArchiveSource& archive);
// null when the user cancels the dialog (nothing is announced then).
JsonResult local_db_import_pick(state::StoreState& state, const ChangeEmitter& emit, framework::FileDialogs& dialogs);
// Stops the imports running now: each fails with "the import was cancelled" at its next
// chunk of the archive and leaves no database behind. Answers null.
JsonResult local_db_import_cancel(state::StoreState& state);

// The dialog of the pick: one file, the filter "Vantrelo research" of *.zip.
framework::OpenFileOptions import_pick_options();
// The save dialog of the export: the same filter, the proposed name, overwrite asked.
framework::SaveFileOptions export_save_options(const std::string& file_name);

}  // namespace store::commands

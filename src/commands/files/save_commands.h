// The save commands: save_file, save_stream_open and the stream's write, close and
// abort, over the application's file dialogs and its one SaveStreamState.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "commands/files/save_stream.h"
#include "framework/core/app_handle.h"
#include "framework/core/file_dialog.h"
#include "ipc/command_table.h"

namespace commands::files {

// A picked path as it is; a file URL without a host or with "localhost" as its path;
// anything else (another host, another scheme) is UnusableSavePath.
base::Result<std::filesystem::path, CommandError> dialog_path_to_local_path(const framework::PickedFile& picked);

// true when a stream was opened, false when the user cancelled.
base::Result<bool, CommandError> save_stream_open(framework::FileDialogs& dialogs, SaveStreamState& state,
                                                  const std::string& file_name);
// true when the file was written, false when the user cancelled.
base::Result<bool, CommandError> save_file(framework::FileDialogs& dialogs, const std::string& file_name,
                                           std::string_view data);

base::Result<void, CommandError> save_stream_write(SaveStreamState& state, const framework::InvokeBody& body);
base::Result<void, CommandError> save_stream_close(SaveStreamState& state);
void save_stream_abort(SaveStreamState& state);
// On an orderly exit: the stream still open is finished, so the chosen file gets what
// was written to it. false when none was open.
base::Result<bool, CommandError> finish_save_stream_at_exit(SaveStreamState& state);
// At start-up: streams list their part files in `record` from now on, and the stale
// ones listed there before are removed (part_files.h). Answers how many.
std::size_t start_part_record(SaveStreamState& state, const std::filesystem::path& record);

void register_commands(ipc::CommandTable& table);
void register_state(framework::AppHandle& app);

}  // namespace commands::files

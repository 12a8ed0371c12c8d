// The harness commands in the command table, and the harness state built at
// start-up.
#pragma once

#include "base/result.h"
#include "framework/core/app_handle.h"
#include "ipc/command_table.h"
#include "platform/dirs/app_dirs.h"

namespace commands::harness {

void register_commands(ipc::CommandTable& table);

// Creates the harness folder (mode 0700) and takes the lock on its ".lock" for the
// program's life. Only the holder runs the start-up clean-ups, so a second program
// on the same folders (vantrelo-invoke beside the desktop) never deletes a running
// installation's files or a pending account. Then loads the accounts.
base::Result<void, std::string> register_state(framework::AppHandle& app, const platform::paths::AppDirs& dirs);

}  // namespace commands::harness

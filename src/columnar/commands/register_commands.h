// The column cache's commands in the command table, its shared state, and the
// collection that runs once at start-up.
#pragma once

#include "framework/core/app_handle.h"
#include "ipc/command_table.h"
#include "platform/dirs/app_dirs.h"

namespace columnar::commands {

void register_commands(ipc::CommandTable& table);
// Builds the state on `local`/columnar and starts the boot collection.
void register_state(framework::AppHandle& app, const platform::paths::AppDirs& dirs);

}  // namespace columnar::commands

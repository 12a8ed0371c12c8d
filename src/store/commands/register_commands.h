// The store commands in the command table, and the store state at start-up.
#pragma once

#include "base/result.h"
#include "framework/core/app_handle.h"
#include "ipc/command_table.h"
#include "platform/dirs/app_dirs.h"

namespace store::commands {

void register_commands(ipc::CommandTable& table);

// Builds the store state on `local`/store (clearing blobs/corpus), runs the start-up
// pass over the column caches in `local`/columnar, and registers the state.
base::Result<void, std::string> register_state(framework::AppHandle& app, const platform::paths::AppDirs& dirs);

}  // namespace store::commands

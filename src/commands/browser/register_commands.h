// The browser commands in the command table and the browser session table.
#pragma once

#include "framework/core/app_handle.h"
#include "ipc/command_table.h"
#include "platform/dirs/app_dirs.h"

namespace commands::browser {

void register_commands(ipc::CommandTable& table);
void register_state(framework::AppHandle& app, const platform::paths::AppDirs& dirs);

// The profiles folder below the local data folder.
std::filesystem::path profile_root(const platform::paths::AppDirs& dirs);

}  // namespace commands::browser

// Command table entries of the agent sessions, and the state they share.
#pragma once

#include "framework/core/app_handle.h"
#include "ipc/command_table.h"
#include "platform/dirs/app_dirs.h"

namespace commands::agent {

void register_commands(ipc::CommandTable& table);

// Registers the session table and starts the sessions folder's clean-up on the
// blocking pool (only when this program holds the harness folder).
void register_state(framework::AppHandle& app, const platform::paths::AppDirs& dirs);

// Stops every agent session of the program, if the table is registered.
void end_sessions(framework::AppHandle& app);

}  // namespace commands::agent

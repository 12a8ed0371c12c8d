// The program's command table and shared states, used by the desktop program and by
// vantrelo-invoke alike so that both run the very same commands.
#pragma once

#include <memory>

#include "base/result.h"
#include "framework/core/app_handle.h"
#include "ipc/command_table.h"
#include "platform/dirs/app_dirs.h"

namespace composition {

std::shared_ptr<const ipc::CommandTable> build_command_table();

// Registers every shared state the commands name, creating the data folders they
// own. Fails only where start-up must stop.
base::Result<void, std::string> register_shared_states(framework::AppHandle& app, const platform::paths::AppDirs& dirs);

// Stops the sessions that run child programs, before the runtime stops: the browser
// sessions first, then the agent sessions.
void end_sessions(framework::AppHandle& app);

}  // namespace composition

// The updater's commands in the command table and its shared states.
#pragma once

#include "framework/core/app_handle.h"
#include "ipc/command_table.h"
#include "platform/dirs/app_dirs.h"

namespace commands::updater {

void register_commands(ipc::CommandTable& table);

// Registers the updater configuration (from the built-in configuration) and an empty
// StagedUpdateState, each unless start-up or a tool registered its own already.
void register_state(framework::AppHandle& app, const paths::AppDirs& dirs);

}  // namespace commands::updater

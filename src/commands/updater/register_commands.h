// The updater's commands in the command table and its shared states.
#pragma once

#include "framework/core/app_handle.h"
#include "commands/updater/updater_config.h"
#include "ipc/command_table.h"
#include "platform/dirs/app_dirs.h"

namespace commands::updater {

void register_commands(ipc::CommandTable& table);

// Registers the updater configuration `config` (built from the built-in configuration)
// and an empty StagedUpdateState, each unless start-up or a tool registered its own already.
void register_state(framework::AppHandle& app, const platform::paths::AppDirs& dirs, UpdaterConfig config);

}  // namespace commands::updater

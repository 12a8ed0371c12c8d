// The updater's configuration from the built-in configuration's "updater" section:
// the updater module itself knows nothing of the shell's configuration.
#pragma once

#include "commands/updater/updater_config.h"
#include "shell/config/app_config.h"

namespace composition {

commands::updater::UpdaterConfig updater_config_from(const shell::AppConfig& config);

}  // namespace composition

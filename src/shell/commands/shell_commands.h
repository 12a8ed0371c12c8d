// The shell's own commands: get_config, show_main_window, vibrancy and sample_screen.
#pragma once

#include "framework/core/app_handle.h"
#include "ipc/command_table.h"

namespace shell {

void register_commands(ipc::CommandTable& table);

// The states those commands read: the built-in configuration (unless the run step has
// registered one), the main window's flags and the current deep link.
void register_states(framework::AppHandle& app);

// The text a window command gets when the calling view belongs to no window.
inline constexpr const char* kNotAWindowWebview = "the calling webview is not the webview of a window";

}  // namespace shell

// The AI commands in the command table (the provider proxy, its cancellation and the
// secrets commands) and the shared states they use.
#pragma once

#include <string_view>

#include "framework/core/app_handle.h"
#include "ipc/command_table.h"

namespace commands::ai {

// The service the secrets are kept under: the application identifier.
inline constexpr std::string_view kApplicationIdentifier = "com.vantrelo.desktop";

void register_commands(ipc::CommandTable& table);

// Registers commands::ai::AiState and the secrets' credential store; before any command
// can run.
void register_state(framework::AppHandle& app);

}  // namespace commands::ai

// The AI commands in the command table (the provider proxy, its cancellation and the
// secrets commands) and the shared states they use.
#pragma once

#include <string>

#include "framework/core/app_handle.h"
#include "ipc/command_table.h"

namespace commands::ai {

void register_commands(ipc::CommandTable& table);

// Registers commands::ai::AiState and the secrets' credential store, whose entries are
// kept under `secret_service` (the application identifier); before any command can run.
void register_state(framework::AppHandle& app, std::string secret_service);

}  // namespace commands::ai

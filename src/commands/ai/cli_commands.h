// Command table entries of the one-shot program runs: spawn_ai_cli and detect_ai_cli.
#pragma once

#include "ipc/command_table.h"

namespace commands::ai {

void register_cli_commands(ipc::CommandTable& table);

}  // namespace commands::ai

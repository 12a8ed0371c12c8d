// The environment of every harness child: pointed at the account's folder, without
// the user's provider API keys, prompt-caching switches or secure-storage folder,
// and with claude's self-updates turned off.
#pragma once

#include <filesystem>
#include <optional>

#include "commands/harness/harness_kind.h"
#include "platform/processes/environment.h"

namespace commands::harness {

void apply_account_env(HarnessKind kind, const std::optional<std::filesystem::path>& account_folder,
                       platform::Environment& env);

}  // namespace commands::harness

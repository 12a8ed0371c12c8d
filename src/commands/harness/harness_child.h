// The spawn options every short-lived harness child shares: the installed program,
// the harness working folder, the account's environment.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/harness/harness_kind.h"
#include "platform/processes/child_process.h"

namespace commands::harness {

platform::SpawnOptions harness_child(HarnessKind kind, const std::string& program, std::vector<std::string> args,
                                     const std::filesystem::path& cwd,
                                     const std::optional<std::filesystem::path>& account_folder);

}  // namespace commands::harness

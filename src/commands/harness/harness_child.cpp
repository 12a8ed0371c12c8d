/*
 * Builds the spawn options for a harness child without starting it.
 */
#include "commands/harness/harness_child.h"

#include "commands/harness/account_env.h"

namespace commands::harness {

platform::SpawnOptions harness_child(HarnessKind kind, const std::string& program, std::vector<std::string> args,
                                     const std::filesystem::path& cwd,
                                     const std::optional<std::filesystem::path>& account_folder) {
  platform::SpawnOptions options;
  options.program = program;
  options.args = std::move(args);
  options.cwd = cwd;
  options.env = platform::Environment::inherit();
  // Must follow the assignment of the inherited environment, which would otherwise overwrite the
  // account's changes.
  apply_account_env(kind, account_folder, options.env);
  return options;
}

}  // namespace commands::harness

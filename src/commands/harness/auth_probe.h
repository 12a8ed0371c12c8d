// The sign-in probe: the installed program asked, in one account's environment,
// whether someone is signed in ("auth status --json" for claude, "login status" for
// codex). Never fails: every trouble is an outcome.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "commands/harness/accounts.h"
#include "commands/harness/harness_kind.h"
#include "platform/processes/process_groups.h"

namespace commands::harness {

struct AuthProbe {
  enum class Outcome { kSignedIn, kSignedOut, kNoAnswer };
  Outcome outcome = Outcome::kNoAnswer;
  std::optional<AccountIdentity> identity;  // only when signed in
};

// Reads a finished status run.
AuthProbe read_claude_status(std::string_view out);
AuthProbe read_codex_status(int exit_code, std::string_view out, std::string_view err,
                            const std::optional<std::filesystem::path>& codex_home);
// The e-mail and plan claims of the id_token in a codex auth.json text.
std::optional<AccountIdentity> codex_identity(std::string_view auth_json);
// Where codex keeps its credentials: the account folder, else $HOME/.codex.
std::optional<std::filesystem::path> codex_home(const std::optional<std::filesystem::path>& account_folder);

boost::asio::awaitable<AuthProbe> probe_auth(HarnessKind kind, std::string program, std::filesystem::path cwd,
                                             std::optional<std::filesystem::path> account_folder,
                                             std::shared_ptr<platform::ProcessGroups> groups);

}  // namespace commands::harness

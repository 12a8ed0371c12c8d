// Secrets of tool servers that a codex command line would show to every local user.
//
// The interface hands a codex run the tool server's address and bearer token as "-c"
// overrides (mcp_servers.NAME.bearer_token=..., mcp_servers.NAME.http_headers.H=...).
// A process's arguments are readable by anyone on the machine (/proc/PID/cmdline), so
// before the child starts each such value moves into the child's environment, and the
// override names the variable instead (bearer_token_env_var, env_http_headers), which
// codex reads at start. Other overrides are left as they are.
#pragma once

#include <string>
#include <vector>

#include "platform/processes/environment.h"

namespace commands::agent_runs {

// The prefix of the variables that carry the moved values.
inline constexpr std::string_view kMovedSecretPrefix = "VANTRELO_MCP_";

void move_codex_secrets_to_env(std::vector<std::string>& args, platform::Environment& env);

}  // namespace commands::agent_runs

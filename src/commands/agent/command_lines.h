// The argument vectors of agent sessions: the claude session vector (which also writes
// the session's prompt and tool-server files) and what a codex session adds.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "base/result.h"
#include "commands/agent/agent_spawn.h"

namespace commands::agent {

inline constexpr std::size_t kFixedClaudeArgs = 24;

base::Result<std::vector<std::string>, std::string> claude_args(const AgentSpawn& spawn,
                                                                const std::filesystem::path& session_folder,
                                                                const std::string& media_folder,
                                                                const std::optional<std::filesystem::path>& skills_root);

// -c projects={"<folder>"={trust_level="trusted"}} with the folder as a TOML basic string.
std::string codex_project_override(const std::filesystem::path& folder);

// The names of "mcp_servers.<name>.<...>" elements.
std::vector<std::string> configured_mcp_server_names(const std::vector<std::string>& args);

// The user's servers to switch off: plain names (letters, digits, "_", "-") that the
// vector does not configure, in ascending order.
std::vector<std::string> user_mcp_servers_to_disable(const toml::table& config,
                                                     const std::vector<std::string>& configured);

// Appends the project entry and the switched-off servers of the codex home (the
// account folder, else ~/.codex).
void append_codex_additions(std::vector<std::string>& args, const std::filesystem::path& session_folder,
                            const std::optional<std::filesystem::path>& account_folder);

}  // namespace commands::agent

// The files a session start lays out in its folder: the use stamp, the prompt and
// tool-server files, and the skills plugin. Folders are private (0700) and files 0600:
// mcp.json holds the local tool server's bearer token.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "commands/agent/agent_spawn.h"

namespace commands::agent {

inline constexpr std::string_view kSkillsRootName = "vantrelo-skills";
inline constexpr std::string_view kPluginJson =
    R"({"name":"vantrelo","description":"Research procedures for the Vantrelo app.","version":"1.0.0"})";

// Session folders are the agents' workspaces: an agent may leave a symbolic link where
// the program writes next ("mcp.json" pointing at a file of the user's), so below a
// trusted folder nothing is followed if it is a link. Each step is opened from the one
// before (openat, O_NOFOLLOW), and a link is refused: "refusing to follow a symbolic link".

// Writes the whole file `relative` below `root` (created 0600 or truncated), the missing
// folders on the way made 0700; `root`'s own last part must be no link either.
// "could not write {}: {}" with the whole path and the reason.
base::Result<void, std::string> write_below(const std::filesystem::path& root, const std::filesystem::path& relative,
                                            std::string_view bytes);
// Creates the missing folders of `relative` below `root` (0700); the reason when it fails.
base::Result<void, std::string> create_folders_below(const std::filesystem::path& root,
                                                     const std::filesystem::path& relative);
// write_below the file's own folder.
base::Result<void, std::string> write_session_file(const std::filesystem::path& path, std::string_view bytes);

// Creates the folder and its missing parents, each new one 0700 (for the trusted
// folders above the session folders).
std::error_code create_private_folders(const std::filesystem::path& folder);

// Seconds since the epoch as decimal digits (0 before 1970).
base::Result<void, std::string> write_last_used(const std::filesystem::path& session_folder);

std::string skill_markdown(const SkillFile& skill);

// Rebuilds the skills root from the list; none when the list is empty. Unsafe or
// repeated asset paths are skipped with a warning.
base::Result<std::optional<std::filesystem::path>, std::string> lay_out_skills(
    const std::filesystem::path& session_folder, const std::vector<SkillFile>& skills);

}  // namespace commands::agent

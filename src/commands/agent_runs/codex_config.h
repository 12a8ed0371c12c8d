// The codex program's home folder and what the shell reads of its config.toml.
//
// The file is the user's own: it is only read, and anything wrong with it (missing,
// too large, not UTF-8, not TOML) reads as no configuration, without a message.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <toml++/toml.h>

namespace commands::agent_runs {

// config.toml files larger than this are not read.
inline constexpr std::uintmax_t kMaxCodexConfigBytes = 4 * 1024 * 1024;

// The user's home folder: $HOME, else the password database's entry.
std::optional<std::filesystem::path> profile_dir();

// The given folder, else the profile folder's ".codex".
std::optional<std::filesystem::path> codex_home(const std::optional<std::filesystem::path>& folder);

// The parsed home/config.toml; none when it cannot be read or parsed.
std::optional<toml::table> read_codex_config(const std::filesystem::path& home);

// The "-c" overrides a one-shot codex run gets from the user's configuration, so the
// run stores and finds its credentials where the user's own codex does.
std::vector<std::string> cli_config_overrides(const toml::table& config);

}  // namespace commands::agent_runs

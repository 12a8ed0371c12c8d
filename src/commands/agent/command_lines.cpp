/*
 * Builds the command lines of sessions as vectors with one element for each argument. claude_args
 * starts from a fixed block and adds options for the fields that are set; the prompt and the
 * tool-server settings go into files of the session folder, and only their paths are passed.
 * append_codex_additions has to run on a vector that is otherwise complete, since it reads the
 * servers configured there to decide which of the user's servers to switch off.
 */
#include "commands/agent/command_lines.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/text/utf8.h"
#include "commands/agent/agent_log.h"
#include "commands/agent/session_files.h"
#include "commands/agent/path_text.h"
#include "commands/agent_runs/codex_config.h"

namespace commands::agent {

namespace fs = std::filesystem;

namespace {

// The closing dot belongs to the match, so an element such as mcp_servers={...} is not taken for a
// single server's setting.
constexpr std::string_view kServerPrefix = "mcp_servers.";

std::string joined(const std::vector<std::string>& items) { return fmt::format("{}", fmt::join(items, ",")); }

// append_codex_additions puts the name unquoted into a dotted TOML key, so it may hold only the
// characters of a bare key. A dot would split it: "a.b" would address b inside the server a.
bool is_plain_server_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

base::Result<std::vector<std::string>, std::string> claude_args(const AgentSpawn& spawn, const fs::path& session_folder,
                                                                const std::string& media_folder,
                                                                const std::optional<fs::path>& skills_root) {
  // The fixed block has 24 elements, the value of kFixedClaudeArgs; whoever adds or removes one
  // here has to change that constant as well. An option and its value count as two.
  std::vector<std::string> args{"-p",
                                "--input-format",
                                "stream-json",
                                "--output-format",
                                "stream-json",
                                "--verbose",
                                "--include-partial-messages",
                                "--thinking",
                                "adaptive",
                                "--thinking-display",
                                "summarized",
                                "--permission-prompt-tool",
                                "stdio",
                                "--setting-sources",
                                "",
                                "--settings",
                                R"({"enabledPlugins":{"plugin-authoring@builtin":false}})",
                                "--system-prompt-snapshot",
                                "off",
                                "--restricted",
                                "--tools",
                                "Read,Glob,Grep,Skill,WebFetch,WebSearch",
                                "--add-dir",
                                media_folder};
  // Just one of the two options is passed. A resumed session is named to claude by the id in
  // `resume`, while session_id still names it in the session table.
  if (spawn.resume) {
    args.insert(args.end(), {"--resume", *spawn.resume});
  } else {
    args.insert(args.end(), {"--session-id", spawn.session_id});
  }
  if (spawn.model) args.insert(args.end(), {"--model", *spawn.model});
  if (spawn.effort) args.insert(args.end(), {"--effort", *spawn.effort});
  if (spawn.system_prompt) {
    auto path = session_folder / "system-prompt.txt";
    // A failed write ends the function here, so no argument points to a file that was not written.
    TRY_VOID(write_session_file(path, *spawn.system_prompt));
    args.insert(args.end(), {"--system-prompt-file", path_text(path)});
  }
  if (spawn.mcp_config) {
    auto path = session_folder / "mcp.json";
    TRY_VOID(write_session_file(path, *spawn.mcp_config));
    // The strict option goes along with the file, so that claude takes its servers from there and
    // not from the user's own settings.
    args.insert(args.end(), {"--strict-mcp-config", "--mcp-config", path_text(path)});
  }
  if (skills_root) args.insert(args.end(), {"--plugin-dir", path_text(*skills_root)});
  // A list becomes one argument: Read and Grep give "Read,Grep". An empty list adds no option.
  if (!spawn.allowed_tools.empty()) args.insert(args.end(), {"--allowedTools", joined(spawn.allowed_tools)});
  if (!spawn.disallowed_tools.empty()) args.insert(args.end(), {"--disallowedTools", joined(spawn.disallowed_tools)});
  if (spawn.permission_mode) args.insert(args.end(), {"--permission-mode", *spawn.permission_mode});
  return args;
}

std::string codex_project_override(const fs::path& folder) {
  std::string quoted;
  for (char c : path_text(folder)) {
    // In a TOML basic string a backslash starts an escape and a double quote ends the string, so
    // each gets a backslash in front: a"b is written a\"b.
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  // Doubled braces are fmt's way to write literal ones; only the pair between the quotes is
  // filled. The text /s/x gives projects={"/s/x"={trust_level="trusted"}}.
  return fmt::format("projects={{\"{}\"={{trust_level=\"trusted\"}}}}", quoted);
}

std::vector<std::string> configured_mcp_server_names(const std::vector<std::string>& args) {
  std::vector<std::string> names;
  for (const auto& arg : args) {
    if (!arg.starts_with(kServerPrefix)) continue;
    auto rest = std::string_view(arg).substr(kServerPrefix.size());
    auto dot = rest.find('.');
    // From mcp_servers.docs.command="x" the name is docs. An element with no further dot is
    // skipped. A server with several settings appears several times, which makes no difference to
    // the search done with the list.
    if (dot == std::string_view::npos) continue;
    names.emplace_back(rest.substr(0, dot));
  }
  return names;
}

std::vector<std::string> user_mcp_servers_to_disable(const toml::table& config,
                                                     const std::vector<std::string>& configured) {
  std::vector<std::string> names;
  // Null both when the key is missing and when its value is not a table; either way there is
  // nothing to disable.
  const auto* servers = config["mcp_servers"].as_table();
  if (!servers) return names;
  for (const auto& [key, value] : *servers) {
    (void)value;
    std::string name(key.str());
    if (!is_plain_server_name(name)) continue;
    // A server the vector configures belongs to this session and must stay on, even if the user
    // has one of the same name.
    if (std::find(configured.begin(), configured.end(), name) != configured.end()) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void append_codex_additions(std::vector<std::string>& args, const fs::path& session_folder,
                            const std::optional<fs::path>& account_folder) {
  // The project entry goes in first, so it is there even when no codex home or readable config is
  // found below.
  args.push_back("-c");
  args.push_back(codex_project_override(session_folder));
  auto home = agent_runs::codex_home(account_folder);
  if (!home) return;
  auto config = agent_runs::read_codex_config(*home);
  if (!config) return;
  // The names are gathered before the loop appends its switches, which begin with mcp_servers. too
  // and would otherwise count as configured.
  auto names = user_mcp_servers_to_disable(*config, configured_mcp_server_names(args));
  for (const auto& name : names) {
    args.push_back("-c");
    // The server docs becomes mcp_servers.docs.enabled=false.
    args.push_back(fmt::format("mcp_servers.{}.enabled=false", name));
  }
  if (!names.empty()) agent_log().info("[agent] disabled user codex mcp servers names={}", joined(names));
}

}  // namespace commands::agent

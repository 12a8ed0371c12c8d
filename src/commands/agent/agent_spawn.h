// The options of one agent session as the interface sends them (`spawn` of
// start_agent), with its skills.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json/record_reader.h"
#include "commands/harness/harness_kind.h"

namespace commands::agent {

struct SkillAsset {
  std::string path;
  std::string content;
};

struct SkillFile {
  std::string name;
  std::string description;
  std::string body;
  std::vector<SkillAsset> files;
};

struct AgentSpawn {
  std::string binary;
  // Names the session in the table of running sessions, and its folder too when there is no
  // workspace.
  std::string session_id;
  std::optional<std::string> model;
  std::optional<std::string> effort;
  std::optional<std::string> system_prompt;
  std::optional<std::string> mcp_config;
  std::vector<std::string> allowed_tools;
  std::vector<std::string> disallowed_tools;
  std::optional<std::string> permission_mode;
  // Key of the folder below the sessions directory; it has to pass is_valid_workspace_key.
  std::optional<std::string> workspace;
  std::optional<std::string> resume;
  // A ready vector that replaces the one claude_args builds; prepare then leaves model, effort,
  // prompt and tool lists unread.
  std::optional<std::vector<std::string>> args;
  std::vector<SkillFile> skills;
  // Set on the child's environment after harness_child has prepared it.
  std::map<std::string, std::string> env;
  // Decides which installed binary must match and whether the codex additions are appended.
  harness::HarnessKind kind = harness::HarnessKind::Claude;
  std::optional<std::string> account;
};

const base::json::RecordSpec& json_record_spec(base::json::Tag<SkillAsset>);
const base::json::RecordSpec& json_record_spec(base::json::Tag<SkillFile>);
const base::json::RecordSpec& json_record_spec(base::json::Tag<AgentSpawn>);

}  // namespace commands::agent

/*
 * Ties the JSON member names of a session's options to the fields of the structs, with one record
 * spec for each struct. A spec is a function-local static: it is built on the first call, and the
 * reference handed out stays valid until the program ends. The overloads differ only in the Tag
 * type, which lets generic record code pick the spec by the type it reads.
 */
#include "commands/agent/agent_spawn.h"

namespace commands::agent {

namespace json = base::json;

const json::RecordSpec& json_record_spec(json::Tag<SkillAsset>) {
  static const json::RecordSpec spec{
      "SkillAsset", {json::required_field<&SkillAsset::path>("path"), json::required_field<&SkillAsset::content>("content")}};
  return spec;
}

const json::RecordSpec& json_record_spec(json::Tag<SkillFile>) {
  // Only `files` is declared as defaulted; the other three members are required, so a skill may
  // come without extra files but not without a body.
  static const json::RecordSpec spec{"SkillFile",
                                     {json::required_field<&SkillFile::name>("name"),
                                      json::required_field<&SkillFile::description>("description"),
                                      json::required_field<&SkillFile::body>("body"),
                                      json::defaulted_field<&SkillFile::files>("files")}};
  return spec;
}

const json::RecordSpec& json_record_spec(json::Tag<AgentSpawn>) {
  // Only the binary and the session id are required. For some optional members absence decides the
  // course of the start: without `args` the claude vector is built, and without `workspace` the
  // session id names the folder. `kind` is defaulted, and the struct's initial value for it is
  // Claude.
  static const json::RecordSpec spec{"AgentSpawn",
                                     {json::required_field<&AgentSpawn::binary>("binary"),
                                      json::required_field<&AgentSpawn::session_id>("sessionId"),
                                      json::optional_field<&AgentSpawn::model>("model"),
                                      json::optional_field<&AgentSpawn::effort>("effort"),
                                      json::optional_field<&AgentSpawn::system_prompt>("systemPrompt"),
                                      json::optional_field<&AgentSpawn::mcp_config>("mcpConfig"),
                                      json::defaulted_field<&AgentSpawn::allowed_tools>("allowedTools"),
                                      json::defaulted_field<&AgentSpawn::disallowed_tools>("disallowedTools"),
                                      json::optional_field<&AgentSpawn::permission_mode>("permissionMode"),
                                      json::optional_field<&AgentSpawn::workspace>("workspace"),
                                      json::optional_field<&AgentSpawn::resume>("resume"),
                                      json::optional_field<&AgentSpawn::args>("args"),
                                      json::defaulted_field<&AgentSpawn::skills>("skills"),
                                      json::defaulted_field<&AgentSpawn::env>("env"),
                                      json::defaulted_field<&AgentSpawn::kind>("kind"),
                                      json::defaulted_field<&AgentSpawn::account>("account")}};
  return spec;
}

}  // namespace commands::agent

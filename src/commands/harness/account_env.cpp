/*
 * Edits a child's environment in place so that the harness works with the chosen account's folder
 * and not with keys or settings already present in it.
 */
#include "commands/harness/account_env.h"

#include <string_view>

namespace commands::harness {

namespace {

constexpr std::string_view kClaudeCachingVariables[] = {
    "DISABLE_PROMPT_CACHING",       "DISABLE_PROMPT_CACHING_FABLE",    "DISABLE_PROMPT_CACHING_HAIKU",
    "DISABLE_PROMPT_CACHING_MYTHOS", "DISABLE_PROMPT_CACHING_OPUS",     "DISABLE_PROMPT_CACHING_SONNET",
    "ENABLE_PROMPT_CACHING_1H",     "ENABLE_PROMPT_CACHING_1H_BEDROCK", "FORCE_PROMPT_CACHING_5M",
    "CLAUDE_CODE_PROMPT_CACHE_TTL", "CLAUDE_CODE_SUBAGENT_PROMPT_CACHE_TTL"};

// Without a folder the variable is removed and not just left alone, so a value already in the
// environment can't redirect the child.
void point_home(std::string_view variable, const std::optional<std::filesystem::path>& folder,
                platform::Environment& env) {
  if (folder) {
    env.set(variable, folder->string());
  } else {
    env.remove(variable);
  }
}

}  // namespace

void apply_account_env(HarnessKind kind, const std::optional<std::filesystem::path>& account_folder,
                       platform::Environment& env) {
  // Codex returns early: the update, storage and caching variables below are changed only for the
  // other kind.
  if (kind == HarnessKind::Codex) {
    env.remove("OPENAI_API_KEY");
    env.remove("CODEX_API_KEY");
    point_home("CODEX_HOME", account_folder, env);
    return;
  }
  env.remove("ANTHROPIC_API_KEY");
  env.set("DISABLE_AUTOUPDATER", "1");
  env.set("DISABLE_UPDATES", "1");
  env.remove("CLAUDE_SECURESTORAGE_CONFIG_DIR");
  // Removing a name that isn't set is expected here; few environments hold them all.
  for (auto variable : kClaudeCachingVariables) env.remove(variable);
  point_home("CLAUDE_CONFIG_DIR", account_folder, env);
}

}  // namespace commands::harness

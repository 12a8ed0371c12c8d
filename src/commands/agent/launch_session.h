// start_agent: starts one agent session.
//
// The session id is reserved first, so an overlapping start with the same id fails
// instead of orphaning a child; a failed start lets the id go again. Only the
// installed program of the session's kind is run: `binary` must be the path that
// detect_harness answers.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "commands/agent_runs/agent_sessions.h"
#include "commands/agent/agent_spawn.h"
#include "commands/agent/session_runtime.h"
#include "commands/harness/harness_state.h"
#include "framework/core/runtime.h"

namespace commands::agent {

struct SpawnResult {
  std::uint32_t pid = 0;
  std::string workdir;
  std::optional<std::string> skills_dir;
};
nlohmann::ordered_json spawn_result_json(const SpawnResult& result);

struct LaunchContext {
  std::shared_ptr<agent_runs::AgentSessions> sessions;
  std::shared_ptr<harness::HarnessState> harness;
  std::filesystem::path media_folder;  // the store's media folder
  framework::Runtime* runtime = nullptr;
  agent_runs::ChannelRoom room;  // the session's output waits while its channel is full
};

boost::asio::awaitable<base::Result<SpawnResult, std::string>> launch_session(LaunchContext context, AgentSpawn spawn,
                                                                             EventSink events);

}  // namespace commands::agent

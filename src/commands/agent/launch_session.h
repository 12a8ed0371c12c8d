// start_agent: starts one agent session.
//
// The session id is reserved first, so an overlapping start with the same id fails
// instead of orphaning a child; a failed start lets the id go again. The command
// reserves it when it is dispatched, before any work is posted, so that a stop sent
// right after the start always finds it. Only the installed program of the session's
// kind is run: `binary` must be the path that detect_harness answers.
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

// The hold of a start on its session id: lets the id go when destroyed, unless the
// start got as far as running its session.
class SessionReservation {
 public:
  SessionReservation(std::shared_ptr<agent_runs::AgentSessions> table, std::string id)
      : table_(std::move(table)), id_(std::move(id)) {}
  SessionReservation(const SessionReservation&) = delete;
  SessionReservation& operator=(const SessionReservation&) = delete;
  ~SessionReservation() {
    if (!kept_) table_->release(id_);
  }
  const std::string& id() const { return id_; }
  // The session runs (or its end is handled elsewhere): the id is no longer ours.
  void keep() { kept_ = true; }

 private:
  std::shared_ptr<agent_runs::AgentSessions> table_;
  std::string id_;
  bool kept_ = false;
};

// Reserves the spawn's session id; the error text when it is reserved or running.
base::Result<std::shared_ptr<SessionReservation>, std::string> reserve_session(
    const std::shared_ptr<agent_runs::AgentSessions>& sessions, const std::string& id);

// Starts the session whose id `reservation` holds.
boost::asio::awaitable<base::Result<SpawnResult, std::string>> launch_reserved_session(
    LaunchContext context, std::shared_ptr<SessionReservation> reservation, AgentSpawn spawn, EventSink events);

// Reserves the id, then starts the session.
boost::asio::awaitable<base::Result<SpawnResult, std::string>> launch_session(LaunchContext context, AgentSpawn spawn,
                                                                             EventSink events);

}  // namespace commands::agent

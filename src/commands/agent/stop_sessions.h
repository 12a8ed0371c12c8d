// Ending agent sessions: one taken out of the table, one by id, or all at the exit.
#pragma once

#include <memory>
#include <string>

#include "commands/agent_runs/agent_sessions.h"

namespace commands::agent {

// Ends one session taken out of the table: its watcher is told, its process group
// killed through the handle, its input closed.
void stop_session(const std::shared_ptr<agent_runs::AgentSession>& session);

// The body of stop_agent: stops the running session of `id`, or marks the start under
// way so that its child ends as soon as it exists.
void stop_agent(agent_runs::AgentSessions& sessions, const std::string& id);

// Stops every session; called when the program exits, after the browser sessions.
void kill_all_sessions(agent_runs::AgentSessions& sessions);

}  // namespace commands::agent

/*
 * Stops sessions by taking them out of the table and then signalling watcher, child and input
 * queue, without waiting for any of them to end.
 */
#include "commands/agent/stop_sessions.h"

#include "commands/agent/agent_log.h"

namespace commands::agent {

void stop_session(const std::shared_ptr<agent_runs::AgentSession>& session) {
  if (!session) return;
  // Set before the notice, because watch_session reads this flag even when its wait missed the
  // notice.
  session->stopped = true;
  session->stop.try_send(boost::system::error_code{});
  session->child->kill_group();
  session->input.close();
}

void stop_agent(agent_runs::AgentSessions& sessions, const std::string& id) {
  if (auto session = sessions.remove(id)) {
    stop_session(session);
  } else if (sessions.stop_start(id)) {
    agent_log().info("[agent] stop during start session={}", id);
  } else {
    agent_log().warn("[agent] stop for unknown session session_id={}", id);
  }
}

void kill_all_sessions(agent_runs::AgentSessions& sessions) {
  for (const auto& session : sessions.take_all()) stop_session(session);
}

}  // namespace commands::agent

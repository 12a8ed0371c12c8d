/*
 * Keeps the running sessions by id behind one mutex, so inserting, removing and counting may come
 * from different threads.
 */
#include "commands/agent/agent_sessions.h"

namespace commands::agent {

bool AgentSessions::insert(const std::string& id, std::shared_ptr<AgentSession> session) {
  std::lock_guard lock(mutex_);
  // emplace leaves an existing entry alone, so a taken id keeps its first session.
  return sessions_.emplace(id, std::move(session)).second;
}

std::shared_ptr<AgentSession> AgentSessions::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return nullptr;
  // Moved out before the erase, so the caller gets the table's reference.
  auto session = std::move(it->second);
  sessions_.erase(it);
  return session;
}

std::size_t AgentSessions::count() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

std::shared_ptr<AgentSessions> new_session_table(std::filesystem::path sessions_dir) {
  return std::make_shared<AgentSessions>(std::move(sessions_dir));
}

}  // namespace commands::agent

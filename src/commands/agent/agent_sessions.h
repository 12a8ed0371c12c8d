// AgentSessions: the table of running agent sessions, keyed by session id.
//
// The harness commands only count it (nothing may be removed while a run goes on);
// the sessions themselves are started and ended by the agent-session commands.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace commands::agent {

// One running session; what it holds grows with the session commands.
struct AgentSession {};

class AgentSessions {
 public:
  explicit AgentSessions(std::filesystem::path sessions_dir) : sessions_dir_(std::move(sessions_dir)) {}

  const std::filesystem::path& sessions_dir() const { return sessions_dir_; }

  // False when the id is taken.
  bool insert(const std::string& id, std::shared_ptr<AgentSession> session);
  std::shared_ptr<AgentSession> remove(const std::string& id);
  std::size_t count() const;

 private:
  std::filesystem::path sessions_dir_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<AgentSession>> sessions_;
};

std::shared_ptr<AgentSessions> new_session_table(std::filesystem::path sessions_dir);

}  // namespace commands::agent

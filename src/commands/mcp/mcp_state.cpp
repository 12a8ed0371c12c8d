// McpState: sessions, pending calls and the listener's port.
#include "commands/mcp/mcp_state.h"

#include <sodium.h>

namespace commands::mcp {

// Keeps settings, sessions, pending calls, the port and the connection table, each behind its own
// mutex. Lookups hand out copies or shared pointers, so callers never hold references into the
// session map. The take functions find, move out and erase a pending call under one lock, so of
// several competing callers just one gets it. insert_pending takes the sessions lock while holding
// the pending lock; new code must not nest the two the other way round, or the threads can
// deadlock.
void McpState::configure(McpSettings settings) {
  std::lock_guard lock(settings_mutex_);
  settings_ = settings;
}

McpSettings McpState::settings() const {
  std::lock_guard lock(settings_mutex_);
  return settings_;
}

void McpState::insert_session(std::string token, McpSession session) {
  auto value = std::make_shared<const McpSession>(std::move(session));
  std::shared_ptr<const McpSession> replaced;  // released outside the lock
  {
    std::unique_lock lock(sessions_mutex_);
    // A new token creates an empty slot, so `replaced` ends up null. A token already present has
    // its session swapped out, and requests still holding the old one keep it alive.
    auto& slot = sessions_[std::move(token)];
    replaced = std::exchange(slot, std::move(value));
  }
}

// The returned pointer stays valid after remove_session; a request under way finishes with the
// session it found.
std::shared_ptr<const McpSession> McpState::find_session(std::string_view token) const {
  std::shared_lock lock(sessions_mutex_);
  auto it = sessions_.find(std::string(token));
  return it == sessions_.end() ? nullptr : it->second;
}

bool McpState::remove_session(std::string_view token) {
  // Declared outside the locked block, so that if this is the last reference, the session and its
  // call sink are destroyed after the lock is released.
  std::shared_ptr<const McpSession> removed;
  {
    std::unique_lock lock(sessions_mutex_);
    auto it = sessions_.find(std::string(token));
    if (it == sessions_.end()) return false;
    removed = std::move(it->second);
    sessions_.erase(it);
  }
  return true;
}

std::size_t McpState::session_count() const {
  std::shared_lock lock(sessions_mutex_);
  return sessions_.size();
}

std::optional<std::string> McpState::match_token(std::string_view candidate) const {
  std::shared_lock lock(sessions_mutex_);
  // Walks the sessions instead of using find(), whose ordinary string comparison may stop at the
  // first difference. The cost grows with the number of sessions. The token is returned as a copy,
  // valid once the lock is gone.
  for (const auto& [token, session] : sessions_) {
    if (constant_time_equal(token, candidate)) return token;
  }
  return std::nullopt;
}

bool McpState::insert_pending(std::string id, PendingCall call) {
  // Outlives the locked block, so a call displaced by a duplicate id is destroyed after the
  // pending lock is released.
  std::optional<PendingCall> replaced;
  {
    std::lock_guard lock(pending_mutex_);
    // Checked under the pending lock: mcp_stop removes the session before it sweeps the
    // pending calls under this lock, so a call is either refused here or swept there.
    if (!find_session(call.token)) return false;
    auto it = pending_.find(id);
    if (it != pending_.end()) {
      replaced.emplace(std::move(it->second));
      it->second = std::move(call);
    } else {
      pending_.emplace(std::move(id), std::move(call));
    }
  }
  return true;
}

std::optional<PendingCall> McpState::take_pending(std::string_view id) {
  std::lock_guard lock(pending_mutex_);
  auto it = pending_.find(std::string(id));
  if (it == pending_.end()) return std::nullopt;
  // The call must be moved out before erase, which destroys the map's entry.
  std::optional<PendingCall> call(std::move(it->second));
  pending_.erase(it);
  return call;
}

std::vector<PendingCall> McpState::take_pending_of_session(std::string_view token) {
  std::vector<PendingCall> taken;
  std::lock_guard lock(pending_mutex_);
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.token == token) {
      taken.push_back(std::move(it->second));
      // erase() invalidates `it`, so the loop goes on from the iterator it returns.
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

std::optional<std::pair<std::string, PendingCall>> McpState::take_pending_of_request(std::string_view token,
                                                                                   std::string_view request_key) {
  std::lock_guard lock(pending_mutex_);
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    // Both parts must match, since clients number their own requests and two sessions may each
    // have a request 1. The key is JSON text, so the number 1 and the string "1" stay distinct.
    if (it->second.token != token || it->second.request_key != request_key) continue;
    std::pair<std::string, PendingCall> taken(it->first, std::move(it->second));
    pending_.erase(it);
    return taken;
  }
  return std::nullopt;
}

std::size_t McpState::pending_count() const {
  std::lock_guard lock(pending_mutex_);
  return pending_.size();
}

// Locks the port mutex itself, so it must not be called by a thread holding lock_port(). It also
// waits while a bind is in progress.
std::optional<std::uint16_t> McpState::port() const {
  std::lock_guard lock(port_mutex_);
  return port_;
}

// Only a weak reference is kept: watching does not prolong the table's life, and the counts below
// fall back to 0 once it is gone.
void McpState::watch_connections(const std::shared_ptr<ConnectionTable>& table) {
  std::lock_guard lock(connections_mutex_);
  connections_ = table;
}

std::size_t McpState::open_connections() const {
  std::lock_guard lock(connections_mutex_);
  auto table = connections_.lock();
  return table ? table->size() : 0;
}

std::size_t McpState::waiting_connections() const {
  std::lock_guard lock(connections_mutex_);
  auto table = connections_.lock();
  return table ? table->waiting() : 0;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  // sodium_memcmp reads the same number of bytes from both sides, so the sizes must agree first.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace commands::mcp

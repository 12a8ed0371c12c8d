// The tool server's bounded connection table.
#include "commands/mcp/connection_table.h"

#include <vector>

namespace commands::mcp {

std::optional<std::uint64_t> ConnectionTable::admit(Closer close, const ConnectionLimits& limits) {
  std::vector<Closer> closing;
  std::optional<std::uint64_t> admitted;
  {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = next_id_++;
    entries_.emplace(id, Entry{std::move(close), std::chrono::steady_clock::now()});
    ++without_token_;
    admitted = id;
    auto close_entry = [&](std::unordered_map<std::uint64_t, Entry>::iterator victim) {
      if (!victim->second.token) --without_token_;
      closing.push_back(std::move(victim->second.close));
      entries_.erase(victim);
    };
    // The newcomer has shown no token yet: one without a token gives way, or it goes.
    bool room = true;
    if (without_token_ > limits.max_without_token) {
      auto victim = oldest_idle(true, id);
      room = victim != entries_.end();
      if (room) close_entry(victim);
    }
    while (room && entries_.size() > limits.max_total) {
      auto victim = oldest_idle(true, id);
      if (victim == entries_.end()) victim = oldest_idle(false, id);
      room = victim != entries_.end();
      if (room) close_entry(victim);
    }
    if (!room) {
      // Nothing idle to give way: the newcomer goes.
      entries_.erase(id);
      --without_token_;
      admitted.reset();
    }
  }
  for (auto& c : closing) c();
  return admitted;
}

std::unordered_map<std::uint64_t, ConnectionTable::Entry>::iterator ConnectionTable::oldest_idle(
    bool without_token_only, std::uint64_t except) {
  auto best = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    const Entry& e = it->second;
    if (it->first == except || e.busy || (without_token_only && e.token)) continue;
    if (best == entries_.end() || e.idle_since < best->second.idle_since) best = it;
  }
  return best;
}

void ConnectionTable::set_busy(std::uint64_t id, bool busy) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  it->second.busy = busy;
  if (!busy) it->second.idle_since = std::chrono::steady_clock::now();
}

void ConnectionTable::token_shown(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.token) return;
  it->second.token = true;
  --without_token_;
}

void ConnectionTable::remove(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (!it->second.token) --without_token_;
  entries_.erase(it);
}

std::size_t ConnectionTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace commands::mcp

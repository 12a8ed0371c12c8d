// The tool server's bounded connection table.
#include "commands/mcp/connection_table.h"

#include <algorithm>
#include <vector>

namespace commands::mcp {

std::optional<std::uint64_t> ConnectionTable::admit(Closer close, Probe probe, const ConnectionLimits& limits) {
  std::vector<Closer> closing;
  std::optional<std::uint64_t> admitted;
  {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t id = next_id_++;
    entries_.emplace(id, Entry{std::move(close), std::move(probe), now});
    ++counted_;
    ++counted_without_token_;
    admitted = id;
    auto give_way = [&](Entries::iterator it) {
      --counted_;
      if (!it->second.token) --counted_without_token_;
      closing.push_back(std::move(it->second.close));
      entries_.erase(it);
    };
    // Idle connections past the bounds go; newer ones may stay beyond them for now.
    const auto idle_since = now - limits.idle_after;
    while (counted_without_token_ > limits.max_without_token) {
      auto it = victim(true, id, idle_since);
      if (it == entries_.end()) break;
      give_way(it);
    }
    while (counted_ > limits.max_total) {
      auto it = victim(true, id, idle_since);
      if (it == entries_.end()) it = victim(false, id, idle_since);
      if (it == entries_.end()) break;
      give_way(it);
    }
    // The newcomer has shown no token yet: at the outer bound one without a token gives
    // way before one with a token, or the newcomer goes.
    bool room = true;
    while (room && counted_ > limits.max_open) {
      auto it = victim(true, id, now);
      if (it == entries_.end()) it = victim(false, id, now);
      room = it != entries_.end();
      if (room) give_way(it);
    }
    if (!room) {
      entries_.erase(id);
      --counted_;
      --counted_without_token_;
      admitted.reset();
    }
  }
  for (auto& c : closing) c();
  return admitted;
}

ConnectionTable::Entries::iterator ConnectionTable::victim(bool without_token_only, std::uint64_t except,
                                                           std::chrono::steady_clock::time_point quiet_since) {
  // Oldest first, and the peers asked only until one may go: a burst of newcomers must
  // not cost a look at every connection each.
  std::vector<Entries::iterator> candidates;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    const Entry& e = it->second;
    if (it->first == except || e.busy || (without_token_only && e.token) || e.idle_since > quiet_since) continue;
    candidates.push_back(it);
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const auto& a, const auto& b) { return a->second.idle_since < b->second.idle_since; });
  for (auto it : candidates) {
    const Peer peer = it->second.probe ? it->second.probe() : Peer::kQuiet;
    if (peer != Peer::kSending) return it;
  }
  return entries_.end();
}

void ConnectionTable::set_busy(std::uint64_t id, bool busy) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.busy == busy) return;
  it->second.busy = busy;
  if (busy) {
    --counted_;
    if (!it->second.token) --counted_without_token_;
  } else {
    ++counted_;
    if (!it->second.token) ++counted_without_token_;
    it->second.idle_since = std::chrono::steady_clock::now();
  }
}

void ConnectionTable::token_shown(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.token) return;
  it->second.token = true;
  if (!it->second.busy) --counted_without_token_;
}

void ConnectionTable::remove(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (!it->second.busy) {
    --counted_;
    if (!it->second.token) --counted_without_token_;
  }
  entries_.erase(it);
}

std::size_t ConnectionTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::size_t ConnectionTable::counted() const {
  std::lock_guard lock(mutex_);
  return counted_;
}

}  // namespace commands::mcp

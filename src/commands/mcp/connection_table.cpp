// The tool server's bounded connection table and its line of waiting newcomers.
#include "commands/mcp/connection_table.h"

#include <algorithm>

namespace commands::mcp {

// Runs without the mutex, which isn't recursive, so a closer or start may call back into the
// table. Closers go first, so connections giving way are told to end before newcomers begin.
void ConnectionTable::Deferred::run() {
  for (auto& close : closing) close();
  for (auto& [id, start] : starting) {
    if (start) start(id);
  }
}

std::uint64_t ConnectionTable::admit(Closer close, Probe probe, Start start, const ConnectionLimits& limits) {
  Deferred deferred;
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    limits_ = limits;
    const auto now = clock_();
    id = next_id_++;
    // Each newcomer joins the line even when there is room, and settle then serves the line from
    // its front, so nobody overtakes an earlier arrival. A waiting entry isn't counted yet.
    entries_.emplace(id, Entry{std::move(close), std::move(probe), std::move(start), Phase::kWaiting, now, false});
    waiting_.push_back(id);
    settle(now, deferred);
  }
  // `start` may run before admit has returned, which is why it is handed the id.
  deferred.run();
  return id;
}

// The one place that changes `counted_`. Going from kWaiting to kQuiet adds one and from kQuiet to
// kBusy takes one off, while kQuiet to kHead only restarts `since`.
void ConnectionTable::enter_phase(Entry& e, Phase phase, TimePoint now) {
  const bool counted_before = counts(e);
  e.phase = phase;
  e.since = now;
  const bool counted_after = counts(e);
  if (counted_before == counted_after) return;
  // Adding -1 to an unsigned count wraps round to the right value, as 5 becomes 4, provided the
  // count isn't zero.
  const int delta = counted_after ? 1 : -1;
  counted_ += delta;
  if (!e.token) counted_without_token_ += delta;
}

// If the next look is due at 5 s, a head begun at 2 s with 1 s of grace is due at 3 s and moves it
// forward; one due at 6 s changes nothing.
bool ConnectionTable::sooner_look(TimePoint at) {
  if (waiting_.empty() || (next_look_ && *next_look_ <= at)) return false;
  next_look_ = at;
  return true;
}

bool ConnectionTable::head_begun(std::uint64_t id) {
  bool sooner = false;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return false;
    // Only a quiet connection changes phase. Further calls for the same head find kHead and don't
    // restart its grace.
    if (it->second.phase == Phase::kQuiet) {
      const auto now = clock_();
      enter_phase(it->second, Phase::kHead, now);
      sooner = sooner_look(now + limits_.head_grace);
    }
  }
  if (sooner) wake();
  return true;
}

bool ConnectionTable::set_busy(std::uint64_t id, bool busy) {
  Deferred deferred;
  bool sooner = false;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return false;
    const Phase phase = busy ? Phase::kBusy : Phase::kQuiet;
    // Repeating the current state leaves `since` alone, so it can't put off the moment a
    // connection counts as idle.
    if (it->second.phase == phase) return true;
    const auto now = clock_();
    enter_phase(it->second, phase, now);
    // A connection turning busy leaves room for one that waits.
    if (busy) settle(now, deferred);
    if (!busy) sooner = sooner_look(now + limits_.idle_after);
  }
  deferred.run();
  if (sooner) wake();
  return true;
}

// The flag and the count change together, because enter_phase later reads the flag to decide which
// counts to adjust. A busy connection isn't counted, so only its flag is set.
void ConnectionTable::token_shown(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.token) return;
  it->second.token = true;
  if (counts(it->second)) --counted_without_token_;
}

void ConnectionTable::remove(std::uint64_t id) {
  Deferred deferred;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    if (it->second.phase == Phase::kWaiting) std::erase(waiting_, id);
    // Must come before the erase, or the counts would keep an entry that no longer exists. For a
    // waiting entry it changes no count.
    enter_phase(it->second, Phase::kBusy, it->second.since);  // uncounts it
    entries_.erase(it);
    settle(clock_(), deferred);
  }
  deferred.run();
}

std::optional<ConnectionTable::TimePoint> ConnectionTable::make_room() {
  Deferred deferred;
  std::optional<TimePoint> next;
  {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    settle(now, deferred);
    if (!waiting_.empty()) {
      // The earliest moment a connection turns idle or its head counts as stalled.
      for (const auto& [id, e] : entries_) {
        std::optional<TimePoint> at;
        if (e.phase == Phase::kQuiet) at = e.since + limits_.idle_after;
        if (e.phase == Phase::kHead) at = e.since + limits_.head_grace;
        if (at && (!next || *at < *next)) next = *at;
      }
    }
    // Cleared when nobody waits, so the next newcomer's look isn't measured against an outdated
    // time.
    next_look_ = next;
  }
  deferred.run();
  return next;
}

void ConnectionTable::give_way(Entries::iterator it, Deferred& deferred) {
  enter_phase(it->second, Phase::kBusy, it->second.since);  // uncounts it
  // The closer is moved out before the entry is erased and runs later. By then the id is unknown,
  // so head_begun and set_busy return false and remove does nothing.
  deferred.closing.push_back(std::move(it->second.close));
  entries_.erase(it);
}

namespace {

// Oldest first; ties (one clock reading) go by the order of arrival.
template <typename It>
bool older(const It& a, const It& b) {
  // Ids grow with each arrival, so at equal times 7 goes before 9.
  return a->second.since != b->second.since ? a->second.since < b->second.since : a->first < b->first;
}

}  // namespace

ConnectionTable::Entries::iterator ConnectionTable::oldest_quiet(bool without_token_only, TimePoint quiet_since,
                                                                 const std::vector<std::uint64_t>& spared) {
  // Oldest first, and the peers asked only until one may go: a burst of newcomers must
  // not cost a look at every connection each.
  std::vector<Entries::iterator> candidates;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    const Entry& e = it->second;
    if (e.phase != Phase::kQuiet || (without_token_only && e.token) || e.since > quiet_since) continue;
    if (std::find(spared.begin(), spared.end(), it->first) != spared.end()) continue;
    candidates.push_back(it);
  }
  std::sort(candidates.begin(), candidates.end(), older<Entries::iterator>);
  for (auto it : candidates) {
    // A connection without a probe is taken as quiet. A peer that is gone may be picked too; only
    // one that is sending is passed over.
    const Peer peer = it->second.probe ? it->second.probe() : Peer::kQuiet;
    if (peer != Peer::kSending) return it;
  }
  return entries_.end();
}

ConnectionTable::Entries::iterator ConnectionTable::oldest_stalled_head(bool without_token_only, TimePoint begun_by) {
  auto found = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    const Entry& e = it->second;
    if (e.phase != Phase::kHead || (without_token_only && e.token) || e.since > begun_by) continue;
    if (found == entries_.end() || older(it, found)) found = it;
  }
  return found;
}

void ConnectionTable::close_past_idle_bounds(TimePoint now, Deferred& deferred,
                                             const std::vector<std::uint64_t>& spared) {
  const auto idle_since = now - limits_.idle_after;
  // Each closing here lowers both counts. With the default limits, 70 counted of which 60 are idle
  // without a token lose 12, leaving 58 in all, so the second loop has nothing to do.
  while (counted_without_token_ > limits_.max_without_token) {
    auto it = oldest_quiet(true, idle_since, spared);
    if (it == entries_.end()) break;
    give_way(it, deferred);
  }
  while (counted_ > limits_.max_total) {
    auto it = oldest_quiet(true, idle_since, spared);
    if (it == entries_.end()) it = oldest_quiet(false, idle_since, spared);
    if (it == entries_.end()) break;
    give_way(it, deferred);
  }
}

// The caller holds the mutex. Each turn of the loop takes an id off the line or erases an entry,
// or else breaks, so it ends. With 256 counted and one waiting, a connection that gives way makes
// it 255, and the next turn serves the newcomer.
void ConnectionTable::settle(TimePoint now, Deferred& deferred) {
  close_past_idle_bounds(now, deferred, {});
  const auto idle_since = now - limits_.idle_after;
  const auto stalled_by = now - limits_.head_grace;
  std::vector<std::uint64_t> served;  // just now: not judged idle in the same look
  while (!waiting_.empty()) {
    if (counted_ < limits_.max_open) {
      auto it = entries_.find(waiting_.front());
      waiting_.pop_front();
      if (it == entries_.end()) continue;
      enter_phase(it->second, Phase::kQuiet, now);
      deferred.starting.emplace_back(it->first, std::move(it->second.start));
      // Were `idle_after` zero, a connection served at `now` would already pass the idle test in
      // oldest_quiet; this list keeps it out.
      served.push_back(it->first);
      continue;
    }
    auto it = oldest_quiet(true, idle_since, served);
    if (it == entries_.end()) it = oldest_stalled_head(true, stalled_by);
    if (it == entries_.end()) it = oldest_quiet(false, idle_since, served);
    if (it == entries_.end()) it = oldest_stalled_head(false, stalled_by);
    if (it == entries_.end()) break;  // the newcomers wait for a connection to end or turn busy
    give_way(it, deferred);
  }
  // Serving newcomers raised the counts, so the idle bounds are checked once more.
  if (!served.empty()) close_past_idle_bounds(now, deferred, served);
}

std::size_t ConnectionTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::size_t ConnectionTable::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

// Equals size() less the waiting and the busy connections.
std::size_t ConnectionTable::counted() const {
  std::lock_guard lock(mutex_);
  return counted_;
}

}  // namespace commands::mcp

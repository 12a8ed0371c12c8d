/*
 * Tracks agent sessions from reservation to removal and queues the lines meant for each one's
 * input. A table entry with a null session is a start under way; activate turns it into a running
 * session, unless stop_start or take_all marked it first. Table calls hold one mutex for their
 * whole check and change, so a stop and an activation cannot interleave. The clean-up flag has its
 * own mutex and condition variable, so waiting for it does not block the table.
 */
#include "commands/agent_runs/agent_sessions.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace commands::agent_runs {

bool InputQueue::push(std::string line) {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || receiver_gone_) return false;
    lines_.push_back(std::move(line));
  }
  // A full wake channel already holds a pending wake-up.
  wake_.try_send(boost::system::error_code{});
  return true;
}

boost::asio::awaitable<std::optional<std::string>> InputQueue::pop() {
  // A wake-up is only a hint: the channel holds one, so several pushes may share it. The loop
  // therefore takes queued lines first and rechecks the state under the lock before it waits, and
  // the lock is released before the coroutine suspends.
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (!lines_.empty()) {
        auto line = std::move(lines_.front());
        lines_.pop_front();
        co_return line;
      }
      if (closed_) co_return std::nullopt;
    }
    (void)co_await wake_.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
  }
}

void InputQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    lines_.clear();
  }
  wake_.try_send(boost::system::error_code{});
}

void InputQueue::receiver_gone() {
  std::lock_guard lock(mutex_);
  receiver_gone_ = true;
  lines_.clear();
}

std::uint64_t AgentSessions::next_generation() {
  std::lock_guard lock(mutex_);
  return ++generation_;
}

bool AgentSessions::reserve(const std::string& id) {
  std::lock_guard lock(mutex_);
  // An existing entry is left untouched by emplace, so a second start cannot clear a stop mark.
  return sessions_.emplace(id, Entry{}).second;
}

void AgentSessions::release(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  if (it != sessions_.end() && !it->second.session) sessions_.erase(it);
}

bool AgentSessions::activate(const std::string& id, std::shared_ptr<AgentSession> session) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  // The stopped reservation goes here and the session is not stored, so the caller still has to
  // end the child it started.
  if (it != sessions_.end() && !it->second.session && it->second.stopped) {
    sessions_.erase(it);
    return false;
  }
  sessions_[id] = Entry{std::move(session), false};
  return true;
}

bool AgentSessions::stop_start(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  // A running session also gives false, since it has to be taken out with remove instead of being
  // marked.
  if (it == sessions_.end() || it->second.session) return false;
  it->second.stopped = true;
  return true;
}

bool AgentSessions::start_stopped(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  return it != sessions_.end() && !it->second.session && it->second.stopped;
}

bool AgentSessions::insert(const std::string& id, std::shared_ptr<AgentSession> session) {
  std::lock_guard lock(mutex_);
  return sessions_.emplace(id, Entry{std::move(session), false}).second;
}

std::shared_ptr<AgentSession> AgentSessions::find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  // Null covers both an unknown id and a mere reservation; holds tells the two apart.
  return it == sessions_.end() ? nullptr : it->second.session;
}

std::shared_ptr<AgentSession> AgentSessions::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end() || !it->second.session) return nullptr;
  auto session = std::move(it->second.session);
  sessions_.erase(it);
  return session;
}

void AgentSessions::remove_generation(const std::string& id, std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  // If generation 4 was removed and generation 5 now runs under the same id, a late call with 4
  // leaves the entry alone.
  if (it != sessions_.end() && it->second.session && it->second.session->generation == generation) sessions_.erase(it);
}

bool AgentSessions::holds(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return sessions_.contains(id);
}

std::vector<std::shared_ptr<AgentSession>> AgentSessions::take_all() {
  std::vector<std::shared_ptr<AgentSession>> taken;
  std::lock_guard lock(mutex_);
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->second.session) {
      taken.push_back(std::move(it->second.session));
      it = sessions_.erase(it);
    } else {
      // The reservation stays in the table so that activate still finds the mark; erasing it would
      // let that start go through.
      it->second.stopped = true;
      ++it;
    }
  }
  return taken;
}

std::size_t AgentSessions::count() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

void AgentSessions::begin_cleanup() {
  std::lock_guard lock(cleanup_mutex_);
  cleanup_running_ = true;
}

void AgentSessions::end_cleanup() {
  {
    std::lock_guard lock(cleanup_mutex_);
    cleanup_running_ = false;
  }
  cleanup_done_.notify_all();
}

void AgentSessions::wait_for_cleanup() const {
  std::unique_lock lock(cleanup_mutex_);
  // The predicate returns at once when no clean-up is running, and guards against spurious
  // wake-ups.
  cleanup_done_.wait(lock, [this] { return !cleanup_running_; });
}

std::shared_ptr<AgentSessions> new_session_table(std::filesystem::path sessions_dir) {
  return std::make_shared<AgentSessions>(std::move(sessions_dir));
}

}  // namespace commands::agent_runs

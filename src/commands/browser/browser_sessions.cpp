/*
 * Holds the state through which the launch, the pump and the commands share a running browser, and
 * the table of such sessions. Messages and the close signal are stored first and the pump is then
 * woken through a timer on the session's strand. The table and the count of live sessions have
 * separate locks, because a session can leave the table well before its clean-up is over; shutdown
 * therefore empties the table and can then wait on the count.
 */
#include "commands/browser/browser_sessions.h"

#include <sys/wait.h>

#include <boost/asio/post.hpp>

namespace commands::browser {

BrowserSession::BrowserSession(Strand strand) : strand_(strand), wake_(strand) {
  // A timer set to the largest time point does not run out in practice, so a wait on it ends
  // through a cancel.
  wake_.expires_at(boost::asio::steady_timer::time_point::max());
}

// Timers are not thread-safe, so the cancel is posted to the strand. A cancel with no wait pending
// wakes nobody, which is why callers store their flag or message before calling this.
void BrowserSession::poke() {
  // The wake-up may run after the last other holder let go of the session.
  boost::asio::post(strand_, [self = shared_from_this()] { self->wake_.cancel(); });
}

void BrowserSession::raise_close() {
  close_raised_.store(true);
  poke();
}

bool BrowserSession::queue(std::string message) {
  {
    std::lock_guard lock(mutex_);
    // Checked under the same lock as the push, so no message can slip in after mark_pump_ended has
    // cleared the queue.
    if (pump_ended_) return false;
    outbound_.push_back(std::move(message));
  }
  poke();
  return true;
}

std::deque<std::string> BrowserSession::take_queued() {
  std::lock_guard lock(mutex_);
  return std::exchange(outbound_, {});
}

void BrowserSession::mark_pump_ended() {
  std::lock_guard lock(mutex_);
  pump_ended_ = true;
  outbound_.clear();
}

void BrowserSession::set_child(std::shared_ptr<platform::ChildProcess> child) {
  std::lock_guard lock(mutex_);
  child_ = std::move(child);
}

std::shared_ptr<platform::ChildProcess> BrowserSession::child() const {
  std::lock_guard lock(mutex_);
  return child_;
}

void BrowserSessions::insert(const std::string& id, std::shared_ptr<BrowserSession> session) {
  std::unique_lock lock(mutex_);
  sessions_[id] = std::move(session);
}

void BrowserSessions::remove(const std::string& id) {
  std::unique_lock lock(mutex_);
  sessions_.erase(id);
}

std::shared_ptr<BrowserSession> BrowserSessions::find(const std::string& id) const {
  std::shared_lock lock(mutex_);
  auto it = sessions_.find(id);
  // The returned pointer shares ownership, so the session stays valid for the caller even if it is
  // removed from the table meanwhile.
  return it == sessions_.end() ? nullptr : it->second;
}

std::size_t BrowserSessions::size() const {
  std::shared_lock lock(mutex_);
  return sessions_.size();
}

std::map<std::string, std::shared_ptr<BrowserSession>> BrowserSessions::take_all() {
  std::unique_lock lock(mutex_);
  return std::exchange(sessions_, {});
}

void BrowserSessions::session_started() {
  std::lock_guard lock(live_mutex_);
  ++live_;
}

void BrowserSessions::session_finished() {
  std::lock_guard lock(live_mutex_);
  --live_;
  live_changed_.notify_all();
}

bool BrowserSessions::wait_until_idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(live_mutex_);
  // Returns at once when the count is already zero. Emptying the table does not change the count,
  // so this still waits for sessions taken out by take_all.
  return live_changed_.wait_for(lock, timeout, [this] { return live_ == 0; });
}

std::shared_ptr<BrowserSessions> new_session_table(std::filesystem::path profile_root,
                                                   std::optional<std::filesystem::path> second_folder) {
  return std::make_shared<BrowserSessions>(std::move(profile_root), std::move(second_folder));
}

void kill_all_sessions(BrowserSessions& sessions) {
  // take_all releases the table lock before the loop starts, so signalling does not block other
  // users of the table; a later remove of the same id simply finds nothing.
  for (auto& [id, session] : sessions.take_all()) {
    session->raise_close();
    // The child is null for a session whose browser has not been spawned yet.
    if (auto child = session->child()) child->kill_group();
  }
}

void remove_state_dirs(const std::filesystem::path& folder) {
  std::error_code ec;
  // The error_code overload reports failures through ec instead of throwing, and a missing folder
  // is not an error.
  std::filesystem::remove_all(folder, ec);
}

}  // namespace commands::browser

// The browser sessions: one entry per launched (or launching) headless browser, the
// profile folders below `profile_root`, and the operations that end them.
//
// An entry holds the browser's child process from the moment it is spawned, so a
// session ended mid-launch (at exit, before an update) still has its whole process
// group killed: nothing here signals a bare process id.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "base/result.h"
#include "platform/processes/child_process.h"

namespace commands::browser {

using Strand = boost::asio::strand<boost::asio::any_io_executor>;

// One session's state shared by the launch, the pump and the commands. Everything
// that touches the pump's objects runs on `strand`.
class BrowserSession : public std::enable_shared_from_this<BrowserSession> {
 public:
  explicit BrowserSession(Strand strand);

  Strand& strand() { return strand_; }

  // Raises the close signal; a raise before the pump waits is kept.
  void raise_close();
  bool close_raised() const { return close_raised_.load(); }

  // Queues one DevTools message for the pump; false once the pump has ended.
  bool queue(std::string message);
  // Takes what is queued (on the strand).
  std::deque<std::string> take_queued();
  void mark_pump_ended();

  // The wake-up the pump waits on: a timer cancelled by raise_close and queue.
  boost::asio::steady_timer& wake() { return wake_; }

  void set_child(std::shared_ptr<platform::ChildProcess> child);
  std::shared_ptr<platform::ChildProcess> child() const;
  std::uint32_t pid() const { return pid_.load(); }
  void set_pid(std::uint32_t pid) { pid_.store(pid); }

 private:
  void poke();

  Strand strand_;
  boost::asio::steady_timer wake_;
  std::atomic<bool> close_raised_{false};
  mutable std::mutex mutex_;
  std::deque<std::string> outbound_;
  bool pump_ended_ = false;
  std::shared_ptr<platform::ChildProcess> child_;
  std::atomic<std::uint32_t> pid_{0};
};

class BrowserSessions {
 public:
  BrowserSessions(std::filesystem::path profile_root, std::optional<std::filesystem::path> second_folder)
      : profile_root_(std::move(profile_root)), second_folder_(std::move(second_folder)) {}

  const std::filesystem::path& profile_root() const { return profile_root_; }

  void insert(const std::string& id, std::shared_ptr<BrowserSession> session);
  void remove(const std::string& id);
  std::shared_ptr<BrowserSession> find(const std::string& id) const;
  std::size_t size() const;
  // Empties the table and hands back what it held.
  std::map<std::string, std::shared_ptr<BrowserSession>> take_all();

  // Sessions from their launch until their pump has ended and their profile is gone.
  void session_started();
  void session_finished();
  // Waits until no session is live; false when the timeout passed first.
  bool wait_until_idle(std::chrono::milliseconds timeout);

 private:
  std::filesystem::path profile_root_;
  std::optional<std::filesystem::path> second_folder_;
  mutable std::shared_mutex mutex_;
  std::map<std::string, std::shared_ptr<BrowserSession>> sessions_;
  std::mutex live_mutex_;
  std::condition_variable live_changed_;
  int live_ = 0;
};

std::shared_ptr<BrowserSessions> new_session_table(std::filesystem::path profile_root,
                                                   std::optional<std::filesystem::path> second_folder);

// How long a killed browser gets to be reaped before the pump goes on without it.
inline constexpr std::chrono::seconds EXIT_WAIT_LIMIT{5};

// Ends every session: the table is emptied, each close signal raised and each
// browser's process group killed.
void kill_all_sessions(BrowserSessions& sessions);

// Deletes the profile folder with everything in it, errors ignored.
void remove_state_dirs(const std::filesystem::path& folder);

}  // namespace commands::browser

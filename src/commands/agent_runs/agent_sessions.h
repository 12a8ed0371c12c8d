// AgentSessions: the table of running agent sessions, keyed by session id.
//
// A start reserves its id before it writes anything, so two overlapping starts with
// one id cannot both run a child; the reservation becomes the running session once the
// child is up, or goes when the start fails. A stop that finds only the reservation
// marks it: the start then ends its child as soon as it exists and fails. Every session carries a generation: its
// watcher removes only its own entry, never a later session that took over the id.
//
// Sessions are ended through their ChildProcess handle, which signals the group only
// while the child is unreaped, so a reused process id is never hit. The harness
// commands only count the table (nothing may be removed while a run goes on); the agent
// commands start and stop what is in it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include "platform/processes/child_process.h"

namespace commands::agent_runs {

// The lines the interface sends to a session's standard input. Unbounded, so queuing
// never blocks the command; the forwarder drains it.
class InputQueue {
 public:
  explicit InputQueue(const boost::asio::any_io_executor& executor) : wake_(executor, 1) {}

  // False once the forwarder has ended or the queue was closed.
  bool push(std::string line);
  // The next line; none once the queue is closed and drained.
  boost::asio::awaitable<std::optional<std::string>> pop();
  // No more lines are taken; the forwarder ends after what is queued.
  void close();
  // The forwarder has ended: later pushes fail.
  void receiver_gone();

 private:
  using Wake = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;
  std::mutex mutex_;
  std::deque<std::string> lines_;
  bool closed_ = false;
  bool receiver_gone_ = false;
  Wake wake_;
};

// One running session.
struct AgentSession {
  using StopSignal = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

  AgentSession(const boost::asio::any_io_executor& executor, std::shared_ptr<platform::ChildProcess> process,
               std::uint64_t generation_number)
      : child(std::move(process)), input(executor), stop(executor, 1), generation(generation_number) {}

  std::shared_ptr<platform::ChildProcess> child;
  InputQueue input;
  StopSignal stop;  // keeps a notice given before the watcher waits
  std::uint64_t generation;
  // Set by a stop, so the watcher reports no exit code for a child it did not see end.
  std::atomic<bool> stopped{false};
};

class AgentSessions {
 public:
  explicit AgentSessions(std::filesystem::path sessions_dir) : sessions_dir_(std::move(sessions_dir)) {}

  const std::filesystem::path& sessions_dir() const { return sessions_dir_; }

  std::uint64_t next_generation();

  // Holds the id for a start; false when it is reserved or running.
  bool reserve(const std::string& id);
  // Drops the reservation of a start that failed (a running session stays).
  void release(const std::string& id);
  // Puts the session in place of the id's reservation, or inserts it; false, with the
  // reservation gone, when a stop came during the start.
  bool activate(const std::string& id, std::shared_ptr<AgentSession> session);
  // Marks the reservation of a start under way as stopped; false when there is none.
  bool stop_start(const std::string& id);
  // Whether a stop came during the start that holds the id's reservation.
  bool start_stopped(const std::string& id) const;
  // False when the id is taken.
  bool insert(const std::string& id, std::shared_ptr<AgentSession> session);

  std::shared_ptr<AgentSession> find(const std::string& id) const;
  // Takes the running session out (a reservation stays).
  std::shared_ptr<AgentSession> remove(const std::string& id);
  // Takes the entry out only when it is that generation's session.
  void remove_generation(const std::string& id, std::uint64_t generation);
  // True while the id is reserved or running.
  bool holds(const std::string& id) const;
  // Every running session, leaving the table without them; starts under way are
  // marked stopped.
  std::vector<std::shared_ptr<AgentSession>> take_all();
  // Reserved and running ids.
  std::size_t count() const;

  // The start-up clean-up of the sessions folder: starts wait until it is over, so it
  // never judges a folder that a new start is about to reuse.
  void begin_cleanup();
  void end_cleanup();
  void wait_for_cleanup() const;

 private:
  std::filesystem::path sessions_dir_;
  mutable std::mutex mutex_;
  struct Entry {
    std::shared_ptr<AgentSession> session;  // null: a start holds the reservation
    bool stopped = false;                   // a stop came during that start
  };
  std::map<std::string, Entry> sessions_;
  std::uint64_t generation_ = 0;

  mutable std::mutex cleanup_mutex_;
  mutable std::condition_variable cleanup_done_;
  bool cleanup_running_ = false;
};

std::shared_ptr<AgentSessions> new_session_table(std::filesystem::path sessions_dir);

}  // namespace commands::agent_runs

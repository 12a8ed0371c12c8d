// ConnectionTable: the tool server's open connections, so that no local process can
// take them all.
//
// Any process on the machine may connect, token or not. Without a bound, one that
// holds a thousand idle connections uses up the program's descriptors: the agents'
// requests go unanswered, and child programs and files can no longer be opened. So
// the connections are counted, those that never showed a valid token on their own,
// and when a new one would pass a bound the oldest idle one (waiting for a request,
// not being answered) is closed first, one without a valid token before any other.
// When every connection is busy, the new one is refused.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace commands::mcp {

struct ConnectionLimits {
  std::size_t max_total = 64;
  std::size_t max_without_token = 48;
};

class ConnectionTable {
 public:
  // Closes one connection; called with no lock held, from the thread that admits.
  using Closer = std::function<void()>;

  // Enters a new connection (idle, no token yet) and closes what must go for it;
  // none when it cannot stay (every other connection is busy).
  std::optional<std::uint64_t> admit(Closer close, const ConnectionLimits& limits);
  // A request has been read (busy) or answered (idle again).
  void set_busy(std::uint64_t id, bool busy);
  // The connection's request carried a valid session token.
  void token_shown(std::uint64_t id);
  // The connection has ended; an id already closed here is ignored.
  void remove(std::uint64_t id);

  std::size_t size() const;

 private:
  struct Entry {
    Closer close;
    std::chrono::steady_clock::time_point idle_since;
    bool busy = false;
    bool token = false;
  };
  // The oldest idle entry, among those without a token when `without_token_only`.
  std::unordered_map<std::uint64_t, Entry>::iterator oldest_idle(bool without_token_only, std::uint64_t except);

  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 0;
  std::size_t without_token_ = 0;
  std::unordered_map<std::uint64_t, Entry> entries_;
};

}  // namespace commands::mcp

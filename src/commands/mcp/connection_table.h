// ConnectionTable: the tool server's open connections, so that no local process can
// take them all.
//
// Any process on the machine may connect, token or not. Without a bound, one that
// holds a thousand idle connections uses up the program's descriptors: the agents'
// requests go unanswered, and child programs and files can no longer be opened. So the
// connections that are not being answered are counted, those that never showed a valid
// token on their own, and when a new one would pass a bound another gives way first.
//
// A connection that waits for a tool call to be answered (busy) does not count: an
// agent may have many calls waiting on the user, and new ones must still be accepted.
// A connection whose request has begun to arrive never gives way: the peer is asked
// (Probe) and one that is sending is left alone, so a flood of new connections cannot
// close an agent's connection before its request is read. Of the others the oldest idle
// one without a token goes first, then the oldest idle one with a token.
//
// A connection quiet for less than `idle_after` is not idle yet and may stay beyond the
// bounds: a client that opens two hundred connections at once is accepted faster than it
// writes its requests (a loaded Node process takes a fifth of a second), and one closed
// before its request was sent is lost without an answer (Node's fetch then waits for
// ever). Only `max_open` bounds those: there the oldest that is not sending gives way,
// new or not, and when none can, the newcomer is refused (the server answers it 503).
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
  // Idle connections: all of them, and those that never showed a token.
  std::size_t max_total = 64;
  std::size_t max_without_token = 48;
  // Connections not busy, the ones not idle yet included.
  std::size_t max_open = 256;
  // How long a quiet connection is given to begin its request before it counts as idle.
  std::chrono::milliseconds idle_after{std::chrono::seconds(1)};
};

// What a connection's peer is doing, as far as the socket shows without reading.
enum class Peer { kGone, kQuiet, kSending };

class ConnectionTable {
 public:
  // Closes one connection; called with no lock held, from the thread that admits.
  using Closer = std::function<void()>;
  // Looks at the peer; called under the table's lock, so it must be quick.
  using Probe = std::function<Peer()>;

  // Enters a new connection (idle, no token yet) and closes what must go for it;
  // none when it cannot stay (nothing could give way).
  std::optional<std::uint64_t> admit(Closer close, Probe probe, const ConnectionLimits& limits);
  // An authenticated request is being answered (busy) or has been (idle again).
  void set_busy(std::uint64_t id, bool busy);
  // The connection's request carried a valid session token.
  void token_shown(std::uint64_t id);
  // The connection has ended; an id already closed here is ignored.
  void remove(std::uint64_t id);

  std::size_t size() const;
  // Connections that count against the bounds: those not busy.
  std::size_t counted() const;

 private:
  struct Entry {
    Closer close;
    Probe probe;
    std::chrono::steady_clock::time_point idle_since;
    bool busy = false;
    bool token = false;
  };
  using Entries = std::unordered_map<std::uint64_t, Entry>;
  // The entry to give way, among those quiet since `quiet_since` or earlier, and
  // without a token when `without_token_only`.
  Entries::iterator victim(bool without_token_only, std::uint64_t except,
                           std::chrono::steady_clock::time_point quiet_since);

  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 0;
  std::size_t counted_ = 0;             // entries not busy
  std::size_t counted_without_token_ = 0;  // of those, the ones without a token
  Entries entries_;
};

}  // namespace commands::mcp

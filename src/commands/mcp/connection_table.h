// ConnectionTable: the tool server's open connections, so that no local process can
// take them all, and so that no request that reaches the server goes unanswered.
//
// Any process on the machine may connect, token or not. Without a bound, one that
// holds a thousand idle connections uses up the program's descriptors: the agents'
// requests go unanswered, and child programs and files can no longer be opened. So the
// connections that are not being answered are counted, those that never showed a valid
// token on their own, and when a bound is passed another gives way.
//
// A connection that waits for a tool call to be answered (busy) does not count: an
// agent may have many calls waiting on the user, and new ones must still be accepted.
//
// A newcomer is never closed unanswered: a client's request may already be on its way
// (a loaded Node process takes a fifth of a second to write it), and Node's fetch waits
// for ever on a connection closed before its request was sent. When `max_open`
// connections are served, the newcomer waits in line (accepted, not yet read; its
// bytes wait in the socket) until one ends, turns busy, or gives way. At the bound
// these give way to a waiting newcomer, in this order: a connection quiet for
// `idle_after` that never showed a token, one that has sent part of a request head but
// not the whole of it within `head_grace` (it is answered 408), and a quiet one with a
// token. A connection quiet for less than `idle_after`, or whose head is still arriving
// within its grace, stays. The peer is asked (Probe) before a quiet one is picked: one
// that has begun to send is left alone.
//
// `idle_after` is long enough for the clients agents use. A client that opens many
// connections at once writes on each only once it has opened them all, which on a
// loaded machine takes seconds; and Node's fetch keeps an answered connection for 4 s
// and sends its next request on it without looking. A connection closed before its
// request came loses that call.
//
// Within the bound, idle connections (quiet for `idle_after`) past `max_total`, or past
// `max_without_token` of those without a token, are closed, oldest first, those
// without a token before the others.
//
// While newcomers wait, a connection whose head begins, or that turns quiet again, may
// give way sooner than the last look foresaw: the table then asks for another (Wake).
//
// The table reads time from its clock, which tests step by hand.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace commands::mcp {

struct ConnectionLimits {
  // Idle connections: all of them, and those that never showed a token.
  std::size_t max_total = 64;
  std::size_t max_without_token = 48;
  // Served connections not busy, the ones not idle yet included; past it newcomers wait.
  std::size_t max_open = 256;
  // How long a quiet connection is given to begin its request before it counts as idle:
  // past Node's fetch keeping an answered connection (4 s).
  std::chrono::milliseconds idle_after{std::chrono::seconds(5)};
  // How long a request head may take to arrive whole before its connection gives way
  // to a waiting newcomer. An agent writes its head at once; only a stalled peer takes
  // this long.
  std::chrono::milliseconds head_grace{std::chrono::seconds(1)};
  // Newcomers accepted to wait for room; past it the server stops accepting for a moment
  // and the system's listen queue holds the rest, which costs us no descriptors.
  std::size_t max_waiting = 64;
};

// What a connection's peer is doing, as far as the socket shows without reading.
enum class Peer { kGone, kQuiet, kSending };

class ConnectionTable {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Clock = std::function<TimePoint()>;
  // Closes one connection (a quiet one, or one whose head stalled: it answers 408
  // itself); called with no lock held.
  using Closer = std::function<void()>;
  // Looks at the peer; called under the table's lock, so it must be quick.
  using Probe = std::function<Peer()>;
  // Begins serving the connection; called once, with no lock held, when it has room.
  using Start = std::function<void(std::uint64_t id)>;
  // Asks for make_room to be called now, sooner than it last said; called with no lock
  // held.
  using Wake = std::function<void()>;

  explicit ConnectionTable(Clock clock = std::chrono::steady_clock::now, Wake wake = nullptr)
      : clock_(std::move(clock)), wake_(std::move(wake)) {}

  // Enters a newcomer and closes what must go for it; it is started at once when there
  // is room, or waits in line.
  std::uint64_t admit(Closer close, Probe probe, Start start, const ConnectionLimits& limits);
  // The first bytes of a request have arrived; false when the connection was given
  // away meanwhile (it must then answer and end).
  bool head_begun(std::uint64_t id);
  // An authenticated request is being answered (busy) or has been (quiet again); false
  // when the connection was given away meanwhile.
  bool set_busy(std::uint64_t id, bool busy);
  // The connection's request carried a valid session token.
  void token_shown(std::uint64_t id);
  // The connection has ended; an id already closed here is ignored.
  void remove(std::uint64_t id);
  // Gives room to waiting newcomers from what has turned idle or stalled since the last
  // look. While some still wait, the time at which another look may find more.
  std::optional<TimePoint> make_room();

  std::size_t size() const;     // served and waiting
  std::size_t waiting() const;  // accepted, not yet served
  // Connections that count against the bounds: those served and not busy.
  std::size_t counted() const;

 private:
  enum class Phase { kWaiting, kQuiet, kHead, kBusy };
  struct Entry {
    Closer close;
    Probe probe;
    Start start;
    Phase phase = Phase::kWaiting;
    TimePoint since;  // when the phase began
    bool token = false;
  };
  using Entries = std::unordered_map<std::uint64_t, Entry>;
  // Work found under the lock and done after it: closers and starts.
  struct Deferred {
    std::vector<Closer> closing;
    std::vector<std::pair<std::uint64_t, Start>> starting;
    void run();
  };

  bool counts(const Entry& e) const { return e.phase == Phase::kQuiet || e.phase == Phase::kHead; }
  void enter_phase(Entry& e, Phase phase, TimePoint now);
  void give_way(Entries::iterator it, Deferred& deferred);
  // The oldest quiet connection idle since `quiet_since` or earlier (without a token
  // only, when asked), not among `spared`, whose peer is not sending.
  Entries::iterator oldest_quiet(bool without_token_only, TimePoint quiet_since,
                                 const std::vector<std::uint64_t>& spared);
  // The oldest connection whose head began at `begun_by` or earlier.
  Entries::iterator oldest_stalled_head(bool without_token_only, TimePoint begun_by);
  // Closes idle connections past the idle bounds, sparing `spared`.
  void close_past_idle_bounds(TimePoint now, Deferred& deferred, const std::vector<std::uint64_t>& spared);
  // Closes idle connections past the idle bounds, then serves waiting newcomers while
  // there is room or something gives way.
  void settle(TimePoint now, Deferred& deferred);
  // Whether newcomers wait and `at` comes before the next look asked for; it is then the
  // one asked for.
  bool sooner_look(TimePoint at);
  void wake() const {
    if (wake_) wake_();
  }

  Clock clock_;
  Wake wake_;
  std::optional<TimePoint> next_look_;  // the last that make_room gave, while newcomers wait
  mutable std::mutex mutex_;
  ConnectionLimits limits_;
  std::uint64_t next_id_ = 0;
  std::size_t counted_ = 0;                // served entries not busy
  std::size_t counted_without_token_ = 0;  // of those, the ones without a token
  Entries entries_;
  std::deque<std::uint64_t> waiting_;      // in order of arrival
};

}  // namespace commands::mcp

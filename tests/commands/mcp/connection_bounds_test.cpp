// The tool server's bounds against local peers: the table that closes the oldest idle
// connection first (those without a token before any other, never one that is sending
// or waiting), lets newcomers past the outer bound wait in line for room that idle and
// stalled connections give up, and the time a request may take to arrive.
#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "commands/mcp/connection_table.h"
#include "mcp_fixture.h"

namespace commands::mcp::testing {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// A table on a clock the test steps, recording what it closes and starts and how often
// it asks for a sooner look.
struct Table {
  using TimePoint = ConnectionTable::TimePoint;
  TimePoint now{std::chrono::seconds(1000)};
  int wakes = 0;
  ConnectionTable table{[this] { return now; }, [this] { ++wakes; }};
  std::vector<std::size_t> closed;
  std::vector<std::size_t> started;
  std::vector<std::uint64_t> ids;
  std::vector<Peer> peers;  // what each one's probe answers
  // Admits one more; the indexes are the order of admission.
  std::size_t admit(const ConnectionLimits& limits) {
    const std::size_t index = ids.size();
    ids.push_back(0);
    peers.push_back(Peer::kQuiet);
    ids[index] = table.admit([this, index] { closed.push_back(index); }, [this, index] { return peers[index]; },
                             [this, index](std::uint64_t) { started.push_back(index); }, limits);
    return index;
  }
  bool was_started(std::size_t index) const {
    return std::find(started.begin(), started.end(), index) != started.end();
  }
  void step(std::chrono::milliseconds by) { now += by; }
};

using Indexes = std::vector<std::size_t>;

// Connections count as idle at once here, so the bounds alone decide.
ConnectionLimits settled_at_once(std::size_t total, std::size_t without_token) {
  ConnectionLimits limits;
  limits.max_total = total;
  limits.max_without_token = without_token;
  limits.max_open = total;
  limits.idle_after = 0ms;
  return limits;
}

TEST(ConnectionTable, ClosesTheOldestIdleWithoutATokenFirst) {
  const auto limits = settled_at_once(4, 2);
  Table t;
  t.admit(limits);  // 0
  t.admit(limits);  // 1
  t.table.token_shown(t.ids[0]);
  t.table.token_shown(t.ids[1]);
  t.admit(limits);  // 2
  t.admit(limits);  // 3
  EXPECT_TRUE(t.closed.empty());
  // A third without a token: the oldest of those goes, the token holders stay.
  t.admit(limits);  // 4
  EXPECT_EQ(t.closed, (Indexes{2}));
  // Over the total with only token holders idle: the oldest idle of any kind goes.
  t.table.token_shown(t.ids[3]);
  t.table.token_shown(t.ids[4]);
  t.admit(limits);  // 5
  EXPECT_EQ(t.closed, (Indexes{2, 0}));
  EXPECT_EQ(t.started, (Indexes{0, 1, 2, 3, 4, 5})) << "every one was served at once";
  EXPECT_EQ(t.table.size(), 4u);
  t.table.remove(t.ids[5]);
  t.table.remove(t.ids[2]);  // already closed: ignored
  EXPECT_EQ(t.table.size(), 3u);
}

// Connections waiting for their answers do not count: an agent with every bound's worth
// of calls waiting still gets new connections served, and none of them is closed.
TEST(ConnectionTable, WaitingConnectionsDoNotCount) {
  const auto limits = settled_at_once(4, 2);
  Table t;
  for (std::size_t i = 0; i < 10; ++i) {
    t.admit(limits);
    ASSERT_TRUE(t.table.head_begun(t.ids[i]));
    ASSERT_TRUE(t.table.set_busy(t.ids[i], true));
    t.table.token_shown(t.ids[i]);
  }
  EXPECT_EQ(t.table.counted(), 0u);
  for (std::size_t i = 10; i < 14; ++i) t.admit(limits);
  EXPECT_EQ(t.closed, (Indexes{10, 11})) << "only idle ones without a token give way";
  EXPECT_EQ(t.table.size(), 12u);
  EXPECT_EQ(t.table.waiting(), 0u);
  // One answered is idle again and counts.
  ASSERT_TRUE(t.table.set_busy(t.ids[0], false));
  EXPECT_EQ(t.table.counted(), 3u);
}

// At the outer bound nothing is refused or closed unanswered: a peer that is sending,
// and a newcomer not yet idle, stay; the newcomer past the bound waits in line and is
// served, in order, as soon as one ends or turns busy.
TEST(ConnectionTable, PastTheBoundNewcomersWaitInLine) {
  ConnectionLimits limits;
  limits.max_open = 2;
  Table t;
  t.admit(limits);  // 0
  t.admit(limits);  // 1
  t.peers[0] = Peer::kSending;
  t.admit(limits);  // 2
  t.admit(limits);  // 3
  EXPECT_TRUE(t.closed.empty()) << "none of them has had the time to send";
  EXPECT_EQ(t.started, (Indexes{0, 1}));
  EXPECT_EQ(t.table.waiting(), 2u);
  ASSERT_TRUE(t.table.head_begun(t.ids[1]));
  ASSERT_TRUE(t.table.set_busy(t.ids[1], true));
  EXPECT_EQ(t.started, (Indexes{0, 1, 2})) << "a connection turning busy makes room for the first in line";
  t.table.remove(t.ids[0]);
  EXPECT_EQ(t.started, (Indexes{0, 1, 2, 3}));
  EXPECT_EQ(t.table.waiting(), 0u);
  EXPECT_TRUE(t.closed.empty());
  // One that left the line before its turn is simply gone.
  t.admit(limits);  // 4
  t.table.remove(t.ids[4]);
  ASSERT_TRUE(t.table.set_busy(t.ids[2], true));
  EXPECT_FALSE(t.was_started(4));
  EXPECT_EQ(t.table.size(), 3u);
}

// What gives way to a waiting newcomer once the table is full, by the clock: a quiet
// connection only once idle (those without a token first), a head that has not arrived
// whole within its grace, then a quiet one with a token; a peer that has begun to send
// is left alone. Before anything qualifies, the table says when to look again.
TEST(ConnectionTable, IdleAndStalledConnectionsGiveWayByTheClock) {
  ConnectionLimits limits;
  limits.max_total = 10;
  limits.max_without_token = 10;
  limits.max_open = 4;
  limits.idle_after = 1000ms;
  limits.head_grace = 1000ms;
  Table t;
  for (int i = 0; i < 4; ++i) t.admit(limits);
  // 0: quiet with a token; 1: quiet without; 2: head under way; 3: quiet but sending.
  ASSERT_TRUE(t.table.head_begun(t.ids[0]));
  ASSERT_TRUE(t.table.set_busy(t.ids[0], true));
  t.table.token_shown(t.ids[0]);
  ASSERT_TRUE(t.table.set_busy(t.ids[0], false));
  t.step(200ms);
  ASSERT_TRUE(t.table.head_begun(t.ids[2]));
  t.peers[3] = Peer::kSending;
  t.admit(limits);  // 4
  t.admit(limits);  // 5
  t.admit(limits);  // 6
  t.admit(limits);  // 7
  EXPECT_TRUE(t.closed.empty()) << "nothing has been quiet or stalled for long enough";
  EXPECT_EQ(t.table.waiting(), 4u);
  auto next = t.table.make_room();
  ASSERT_TRUE(next);
  EXPECT_EQ(*next, t.now - 200ms + 1000ms) << "the first quiet one turns idle then";

  t.step(800ms);  // 0, 1 and 3 are idle now; 2's head is 800 ms old
  (void)t.table.make_room();
  EXPECT_EQ(t.closed, (Indexes{1, 0})) << "the tokenless idle one first, then the one with a token; not the sender";
  EXPECT_EQ(t.started, (Indexes{0, 1, 2, 3, 4, 5}));
  t.step(200ms);  // 2's head has taken its whole grace
  (void)t.table.make_room();
  EXPECT_EQ(t.closed, (Indexes{1, 0, 2}));
  EXPECT_EQ(t.started, (Indexes{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(t.table.waiting(), 1u);
  // Given away, a connection learns it at its next step.
  EXPECT_FALSE(t.table.head_begun(t.ids[2]));
  EXPECT_FALSE(t.table.set_busy(t.ids[1], true));
  // The newcomers served just now are not idle yet: 7 waits on.
  (void)t.table.make_room();
  EXPECT_EQ(t.table.waiting(), 1u);
  t.step(1000ms);
  t.peers[3] = Peer::kQuiet;
  (void)t.table.make_room();
  EXPECT_TRUE(t.was_started(7));
  EXPECT_EQ(t.table.waiting(), 0u);
  EXPECT_FALSE(t.table.make_room()) << "nobody waits: no time to look again";
}

// A head that begins while newcomers wait may stall before the time the last look
// gave: the table asks for a look then (once, not for a later deadline), and that look
// gives the stalled head's room to the first in line. Nobody waiting, nothing is asked.
TEST(ConnectionTable, AHeadBegunWhileNewcomersWaitBringsTheNextLookForward) {
  ConnectionLimits limits;
  limits.max_open = 2;
  limits.idle_after = 1000ms;
  limits.head_grace = 100ms;
  Table t;
  t.admit(limits);  // 0
  t.admit(limits);  // 1
  t.peers[0] = t.peers[1] = Peer::kSending;
  t.admit(limits);  // 2
  auto next = t.table.make_room();
  ASSERT_TRUE(next);
  EXPECT_EQ(*next, t.now + 1000ms) << "both are quiet: the first turns idle then";
  EXPECT_EQ(t.wakes, 0);

  t.step(10ms);
  ASSERT_TRUE(t.table.head_begun(t.ids[0]));
  EXPECT_EQ(t.wakes, 1) << "0's head stalls at 110 ms, before the look at 1000 ms";
  t.step(10ms);
  ASSERT_TRUE(t.table.head_begun(t.ids[1]));
  EXPECT_EQ(t.wakes, 1) << "1's head stalls after the look already asked for";

  t.step(90ms);
  (void)t.table.make_room();
  EXPECT_EQ(t.closed, (Indexes{0}));
  EXPECT_TRUE(t.was_started(2));
  EXPECT_EQ(t.table.waiting(), 0u);
  ASSERT_TRUE(t.table.head_begun(t.ids[2]));
  ASSERT_TRUE(t.table.set_busy(t.ids[1], true));
  ASSERT_TRUE(t.table.set_busy(t.ids[1], false));
  EXPECT_EQ(t.wakes, 1);
}

class ConnectionBounds : public McpServerTest {};

// A peer that starts a request and stops, or sends it too slowly, is cut off.
TEST_F(ConnectionBounds, ARequestMustArriveWithinItsTime) {
  McpSettings settings;
  settings.request_io_time = 300ms;
  state_->configure(settings);
  auto started = start({"search"}, std::make_shared<RecordingSink>());
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::address_v4::loopback(), port()});
  asio::write(socket, asio::buffer(std::string("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n")));
  const auto asked = std::chrono::steady_clock::now();
  char byte = 0;
  boost::system::error_code error;
  const std::size_t n = asio::read(socket, asio::buffer(&byte, 1), error);
  const auto waited = std::chrono::steady_clock::now() - asked;
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(error == asio::error::eof || error == asio::error::connection_reset) << error.message();
  EXPECT_GE(waited, 250ms);
  EXPECT_LT(waited, 5s);
  // A request on time is answered as before.
  EXPECT_EQ(post(started.token, mcp_request(1, "tools/list"), "tools/list").status, 200u);
}

}  // namespace
}  // namespace commands::mcp::testing

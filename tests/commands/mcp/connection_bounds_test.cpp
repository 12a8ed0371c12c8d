// The tool server's bounds against local peers: the table that closes the oldest idle
// connection first (those without a token before any other, never one that is sending
// or waiting, and new ones only at the outer bound), and the time a request may take to
// arrive.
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

struct Table {
  ConnectionTable table;
  std::vector<std::uint64_t> closed;
  std::vector<std::optional<std::uint64_t>> ids;
  std::vector<Peer> peers;  // what each one's probe answers
  // Admits one more; the ids are the order of admission.
  std::optional<std::uint64_t> admit(const ConnectionLimits& limits) {
    const std::size_t index = ids.size();
    ids.push_back(std::nullopt);
    peers.push_back(Peer::kQuiet);
    auto id = table.admit([this, index] { closed.push_back(index); }, [this, index] { return peers[index]; }, limits);
    ids[index] = id;
    return id;
  }
};

// Connections count as idle at once here, so the bounds alone decide.
ConnectionLimits settled_at_once(std::size_t total, std::size_t without_token) {
  return ConnectionLimits{total, without_token, total, 0ms};
}

TEST(ConnectionTable, ClosesTheOldestIdleWithoutATokenFirst) {
  const auto limits = settled_at_once(4, 2);
  Table t;
  ASSERT_TRUE(t.admit(limits));  // 0
  ASSERT_TRUE(t.admit(limits));  // 1
  t.table.token_shown(*t.ids[0]);
  t.table.token_shown(*t.ids[1]);
  ASSERT_TRUE(t.admit(limits));  // 2
  ASSERT_TRUE(t.admit(limits));  // 3
  EXPECT_TRUE(t.closed.empty());
  // A third without a token: the oldest of those goes, the token holders stay.
  ASSERT_TRUE(t.admit(limits));  // 4
  EXPECT_EQ(t.closed, (std::vector<std::uint64_t>{2}));
  // Over the total with only token holders idle: the oldest idle of any kind goes.
  t.table.token_shown(*t.ids[3]);
  t.table.token_shown(*t.ids[4]);
  ASSERT_TRUE(t.admit(limits));  // 5
  EXPECT_EQ(t.closed, (std::vector<std::uint64_t>{2, 0}));
  EXPECT_EQ(t.table.size(), 4u);
  t.table.remove(*t.ids[5]);
  t.table.remove(*t.ids[2]);  // already closed: ignored
  EXPECT_EQ(t.table.size(), 3u);
}

// Connections waiting for their answers do not count: an agent with every bound's worth
// of calls waiting still gets new connections accepted, and none of them is closed.
TEST(ConnectionTable, WaitingConnectionsDoNotCount) {
  const auto limits = settled_at_once(4, 2);
  Table t;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(t.admit(limits)) << i;
    t.table.token_shown(*t.ids[i]);
    t.table.set_busy(*t.ids[i], true);
  }
  EXPECT_EQ(t.table.counted(), 0u);
  for (int i = 10; i < 14; ++i) ASSERT_TRUE(t.admit(limits)) << i;
  EXPECT_EQ(t.closed, (std::vector<std::uint64_t>{10, 11})) << "only idle ones without a token give way";
  EXPECT_EQ(t.table.size(), 12u);
  // One answered is idle again and counts.
  t.table.set_busy(*t.ids[0], false);
  EXPECT_EQ(t.table.counted(), 3u);
}

// A peer that is sending its request is never closed for a newcomer, however old; the
// oldest of the others goes (one whose peer has gone among them); with nothing to give
// way the newcomer is refused.
TEST(ConnectionTable, SendingPeersStayTheOldestOtherGoes) {
  const auto limits = settled_at_once(3, 3);
  Table t;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.admit(limits));
  t.peers[0] = Peer::kSending;
  t.peers[1] = Peer::kGone;
  ASSERT_TRUE(t.admit(limits));  // 3
  EXPECT_EQ(t.closed, (std::vector<std::uint64_t>{1})) << "the oldest that is not sending";
  ASSERT_TRUE(t.admit(limits));  // 4
  EXPECT_EQ(t.closed, (std::vector<std::uint64_t>{1, 2}));
  t.peers[3] = Peer::kSending;
  t.peers[4] = Peer::kSending;
  EXPECT_FALSE(t.admit(limits)) << "every one is sending: the newcomer must be refused";
  EXPECT_EQ(t.closed, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(t.table.size(), 3u);
}

// New connections have yet to send their requests: they stay beyond the bounds (up to
// the outer one, where the oldest goes) until they have been quiet for long enough to
// count as idle; then the bounds close the oldest of them.
TEST(ConnectionTable, NewConnectionsMayPassTheBoundsUntilIdle) {
  const ConnectionLimits limits{2, 2, 4, 100ms};
  Table t;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(t.admit(limits)) << i;
  EXPECT_TRUE(t.closed.empty()) << "none of them has had the time to send";
  ASSERT_TRUE(t.admit(limits));  // 4
  EXPECT_EQ(t.closed, (std::vector<std::uint64_t>{0})) << "at the outer bound the oldest goes";
  t.table.token_shown(*t.ids[4]);
  std::this_thread::sleep_for(150ms);
  ASSERT_TRUE(t.admit(limits));  // 5
  EXPECT_EQ(t.closed, (std::vector<std::uint64_t>{0, 1, 2, 3})) << "idle by now: back within the bounds";
  EXPECT_EQ(t.table.counted(), 2u);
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

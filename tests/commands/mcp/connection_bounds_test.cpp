// The tool server's bounds against local peers: the table that closes the oldest idle
// connection first (those without a token before any other), and the time a request
// may take to arrive.
#include <chrono>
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
  // Admits one more; the ids are the order of admission.
  std::optional<std::uint64_t> admit(const ConnectionLimits& limits) {
    const std::size_t index = ids.size();
    ids.push_back(std::nullopt);
    auto id = table.admit([this, index] { closed.push_back(index); }, limits);
    ids[index] = id;
    return id;
  }
};

TEST(ConnectionTable, ClosesTheOldestIdleWithoutATokenFirst) {
  const ConnectionLimits limits{4, 2};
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
  // Over the total with only token holders idle: the oldest idle of any kind goes, a busy one never.
  t.table.token_shown(*t.ids[3]);
  t.table.set_busy(*t.ids[3], true);
  t.table.set_busy(*t.ids[4], true);
  t.table.set_busy(*t.ids[0], true);
  ASSERT_TRUE(t.admit(limits));  // 5
  EXPECT_EQ(t.closed, (std::vector<std::uint64_t>{2, 1}));
  EXPECT_EQ(t.table.size(), 4u);
  // Every connection without a token busy: a newcomer without one is refused.
  t.table.set_busy(*t.ids[5], true);
  EXPECT_FALSE(t.admit(limits));  // 6
  EXPECT_EQ(t.table.size(), 4u);
  // An answered connection is idle again and may give way.
  t.table.set_busy(*t.ids[4], false);
  ASSERT_TRUE(t.admit(limits));  // 7
  EXPECT_EQ(t.closed, (std::vector<std::uint64_t>{2, 1, 4}));
  t.table.remove(*t.ids[7]);
  t.table.remove(*t.ids[2]);  // already closed: ignored
  EXPECT_EQ(t.table.size(), 3u);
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

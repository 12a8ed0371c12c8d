// The tool server under the load real agents and other local processes bring: many
// calls waiting on the user while more clients connect, a burst of connections opened
// before any request is written, a server at its bound telling a newcomer to come back
// (503 with Retry-After) instead of resetting it, a flood of connections without a token
// that the agent's requests get through, a request without a token refused from its
// head, and a client that reads its answer late.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "mcp_fixture.h"

namespace commands::mcp::testing {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class BusyServer : public McpServerTest {
 protected:
  std::string head(const std::string& token, std::size_t length, const std::string& method = "tools/list") {
    std::string out = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port()) + "\r\n";
    for (const auto& [name, value] : mcp_headers(token, method)) out += name + ": " + value + "\r\n";
    return out + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  }
  HttpReply list(const std::string& token) {
    return http_request(port(), "POST", "/mcp", mcp_headers(token, "tools/list"), mcp_request(1, "tools/list").dump());
  }
};

std::string tool_text(const HttpReply& reply) {
  return reply.json()["result"]["content"][0]["text"].get<std::string>();
}

// 64 calls wait on `ask` (the old bound of connections) while 36 more clients come and
// go: every one is answered, and then every waiting call is.
TEST_F(BusyServer, HundredClientsWithSixtyFourWaitingOnAsk) {
  constexpr int kWaiting = 64;
  constexpr int kOthers = 36;
  constexpr int kRequestsEach = 3;
  auto sink = std::make_shared<RecordingSink>();
  auto started = start({"ask"}, sink);
  std::vector<std::future<HttpReply>> waiting;
  for (int i = 0; i < kWaiting; ++i) {
    waiting.push_back(std::async(std::launch::async, [&, i] {
      return http_request(port(), "POST", "/mcp", mcp_headers(started.token, "tools/call", "ask"),
                          mcp_request(i, "tools/call", {{"name", "ask"}}).dump());
    }));
  }
  auto calls = sink->wait_for(kWaiting, 30s);
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(kWaiting));

  std::atomic<int> answered{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> others;
  for (int c = 0; c < kOthers; ++c) {
    others.emplace_back([&] {
      for (int r = 0; r < kRequestsEach; ++r) {
        try {
          list(started.token).status == 200 ? ++answered : ++failed;
        } catch (const std::exception&) {
          ++failed;  // a reset or a closed connection
        }
      }
    });
  }
  for (auto& t : others) t.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(answered, kOthers * kRequestsEach);

  for (const auto& call : calls) mcp_resolve(*state_, call["id"], ordered_json("yes"), {}, {}, {});
  for (auto& reply : waiting) {
    ASSERT_EQ(reply.wait_for(30s), std::future_status::ready);
    auto got = reply.get();
    EXPECT_EQ(got.status, 200u);
    EXPECT_EQ(tool_text(got), "yes");
  }
  EXPECT_EQ(state_->pending_count(), 0u);
}

// A client that opens many connections at once (Node's fetch does, for calls made
// together) is accepted faster than it writes its requests: none of its connections is
// closed before its request arrives, and every request is answered.
TEST_F(BusyServer, ABurstOfNewConnectionsIsAnsweredWhole) {
  constexpr int kConnections = 150;
  auto started = start({"search"}, std::make_shared<RecordingSink>());
  asio::io_context io;
  std::vector<asio::ip::tcp::socket> sockets;
  for (int i = 0; i < kConnections; ++i) {
    sockets.emplace_back(io);
    sockets.back().connect({asio::ip::address_v4::loopback(), port()});
  }
  // All accepted, and none has sent a byte.
  ASSERT_TRUE(wait_until([&] { return state_->open_connections() == kConnections; }));
  const std::string body = mcp_request(1, "tools/list").dump();
  std::string request = head(started.token, body.size());
  request.insert(request.size() - 2, "Connection: close\r\n");
  request += body;
  for (auto& socket : sockets) {
    boost::system::error_code ignored;  // a closed connection shows in its answer below
    asio::write(socket, asio::buffer(request), ignored);
  }
  int answered = 0;
  for (auto& socket : sockets) {
    std::string answer;
    boost::system::error_code error;
    char chunk[4096];
    while (!error) answer.append(chunk, socket.read_some(asio::buffer(chunk), error));
    if (answer.starts_with("HTTP/1.1 200")) ++answered;
  }
  EXPECT_EQ(answered, kConnections);
}

// A server full of peers that began a request head and stopped: a newcomer is not
// refused but waits, the head that has had its grace is answered 408 and gives way,
// and the newcomer is answered. The grace is none here, so the order alone decides.
TEST_F(BusyServer, AtTheBoundAStalledHeadGivesWayToANewcomer) {
  McpSettings settings;
  settings.connections.max_total = 2;
  settings.connections.max_without_token = 2;
  settings.connections.max_open = 2;
  settings.connections.head_grace = 0ms;
  state_->configure(settings);
  auto started = start({"search"}, std::make_shared<RecordingSink>());
  asio::io_context io;
  std::vector<asio::ip::tcp::socket> stalled;
  for (int i = 0; i < 2; ++i) {
    stalled.emplace_back(io);
    stalled.back().connect({asio::ip::address_v4::loopback(), port()});
    asio::write(stalled.back(), asio::buffer(std::string("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n")));
  }
  ASSERT_TRUE(wait_until([&] { return state_->open_connections() == 2; }));
  EXPECT_EQ(list(started.token).status, 200u);
  // One stalled head was told why it lost its connection; the other is still served.
  pollfd peers[2] = {{stalled[0].native_handle(), POLLIN, 0}, {stalled[1].native_handle(), POLLIN, 0}};
  ASSERT_GT(::poll(peers, 2, 30000), 0);
  ASSERT_NE((peers[0].revents != 0), (peers[1].revents != 0)) << "both stalled heads gave way";
  auto& answered = peers[0].revents ? stalled[0] : stalled[1];
  std::string answer;
  boost::system::error_code error;
  char chunk[512];
  while (!error) answer.append(chunk, answered.read_some(asio::buffer(chunk), error));
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 408") << answer;
  EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
}

// A request without a valid token is answered 401 from its head: an 8 MB body it only
// announces is never waited for, and the connection ends.
TEST_F(BusyServer, ARequestWithoutATokenIsRefusedFromItsHead) {
  auto started = start({"search"}, std::make_shared<RecordingSink>());
  for (const std::string& token : {std::string("wrong"), std::string(64, '0')}) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::address_v4::loopback(), port()});
    asio::write(socket, asio::buffer(head(token, 8'000'000)));
    const auto asked = Clock::now();
    std::string answer;
    boost::system::error_code error;
    char chunk[512];
    while (!error) answer.append(chunk, socket.read_some(asio::buffer(chunk), error));
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 401");
    EXPECT_NE(answer.find("Content-Length: 0"), std::string::npos) << answer;
    EXPECT_LT(Clock::now() - asked, 5s) << "the server waited for the body";
  }
  EXPECT_EQ(list(started.token).status, 200u);
}

// A local process opening connections without a token as fast as it can, some of them
// sending requests, some closing at once, some left idle: the agent's requests, each on
// a fresh connection, are all answered.
TEST_F(BusyServer, ChurnWithoutATokenDoesNotCrowdOutTheAgent) {
  constexpr int kChurners = 3;
  constexpr int kAgentRequests = 150;
  auto started = start({"search"}, std::make_shared<RecordingSink>());
  std::atomic<bool> stop{false};
  std::atomic<long> churned{0};
  std::vector<std::thread> churners;
  const std::string junk = head("no-such-token", 2) + "{}";
  for (int c = 0; c < kChurners; ++c) {
    churners.emplace_back([&, c] {
      asio::io_context io;
      std::vector<asio::ip::tcp::socket> idle;
      for (long i = 0; !stop; ++i) {
        try {
          asio::ip::tcp::socket socket(io);
          socket.connect({asio::ip::address_v4::loopback(), port()});
          if (i % 3 == 0) {
            asio::write(socket, asio::buffer(junk));
            char status[12];
            boost::system::error_code error;
            asio::read(socket, asio::buffer(status), error);
          } else if (i % 3 == 1 && c == 0) {
            idle.push_back(std::move(socket));  // connects and says nothing
            if (idle.size() > 200) idle.erase(idle.begin());
          }
          ++churned;
        } catch (const std::exception&) {
          // The server may refuse churn; only the agent's requests are judged.
        }
      }
    });
  }
  int failures = 0;
  const auto began = Clock::now();
  for (int i = 0; i < kAgentRequests; ++i) {
    try {
      if (list(started.token).status != 200) ++failures;
    } catch (const std::exception&) {
      ++failures;
    }
  }
  const auto seconds = std::chrono::duration<double>(Clock::now() - began).count();
  stop = true;
  for (auto& t : churners) t.join();
  EXPECT_EQ(failures, 0);
  std::printf("agent requests beside %.0f tokenless connections a second: %d of %d failed\n", churned / seconds,
              failures, kAgentRequests);
}

// An answer larger than the socket buffers, to a client that takes none of it for
// longer than the request time: the client still gets it whole once it reads.
TEST_F(BusyServer, AClientThatReadsItsAnswerLateGetsItWhole) {
  McpSettings settings;
  settings.request_io_time = 300ms;
  state_->configure(settings);
  const std::string big(24u << 20, 'z');
  auto sink = std::make_shared<RecordingSink>();
  sink->set_handler([&](const ordered_json& event) { mcp_resolve(*state_, event["id"], ordered_json(big), {}, {}, {}); });
  auto started = start({"fetch"}, sink);
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::address_v4::loopback(), port()});
  const std::string body = mcp_request(1, "tools/call", {{"name", "fetch"}}).dump();
  std::string request = head(started.token, body.size(), "tools/call");
  request.insert(request.size() - 2, "Mcp-Name: fetch\r\nConnection: close\r\n");
  asio::write(socket, asio::buffer(request + body));
  sink->wait_for(1);
  std::this_thread::sleep_for(1500ms);  // the client is busy elsewhere; nothing waits on this
  std::string answer;
  boost::system::error_code error;
  std::vector<char> chunk(1 << 16);
  while (!error) answer.append(chunk.data(), socket.read_some(asio::buffer(chunk), error));
  ASSERT_EQ(answer.substr(0, 12), "HTTP/1.1 200");
  const auto json = ordered_json::parse(answer.substr(answer.find("\r\n\r\n") + 4));
  EXPECT_TRUE(json["result"]["content"][0]["text"] == big);
}

}  // namespace
}  // namespace commands::mcp::testing

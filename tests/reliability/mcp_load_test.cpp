// The tool server under load: 64 clients at once for a bounded time while a slow
// sender dribbles one request, half-open connections sit idle and bodies arrive at
// and over the size cap. Every client is answered, the slow and idle peers hold up
// nobody, and once every peer has gone the process holds no more descriptors than
// before. A thousand idle peers without a token cannot starve the agent's request.
// Latency and memory are printed for the record, not asserted.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cstdio>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "commands/mcp/local_server.h"
#include "mcp_fixture.h"

namespace commands::mcp::testing {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string request_bytes(std::uint16_t port, const std::string& token, const std::string& body) {
  std::string out = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  for (const auto& [name, value] : mcp_headers(token, "tools/list")) out += name + ": " + value + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  return out;
}

// Writes what the server lets it write (it may answer and close before the end) and
// gives the start of the answer.
std::string answer_head(std::uint16_t port, const std::string& bytes) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::address_v4::loopback(), port});
  boost::system::error_code error;
  asio::write(socket, asio::buffer(bytes), error);
  char head[12] = {};
  asio::read(socket, asio::buffer(head), error);
  return std::string(head, sizeof head);
}

class McpLoadTest : public McpServerTest {};

TEST_F(McpLoadTest, ManyClientsSlowAndIdlePeersAndTheBodyCap) {
  // With the half-open and the slow peer, within the server's bound of connections.
  constexpr int kClients = 64;
  constexpr auto kLoadTime = std::chrono::milliseconds(1500);
  constexpr int kHalfOpen = 16;
  auto started = start({"search"}, std::make_shared<RecordingSink>());
  std::string list = mcp_request(1, "tools/list").dump();
  std::size_t descriptors_before = open_descriptors();

  // Idle peers: a started request that never goes on.
  auto client_io = std::make_unique<asio::io_context>();
  std::vector<asio::ip::tcp::socket> idle;
  for (int i = 0; i < kHalfOpen; ++i) {
    idle.emplace_back(*client_io);
    idle.back().connect({asio::ip::address_v4::loopback(), port()});
    asio::write(idle.back(), asio::buffer(std::string("POST /mcp HTTP/1.1\r\nHost: 127")));
  }

  // A slow sender: the whole request, one byte every few milliseconds.
  std::atomic<bool> slow_answered{false};
  std::thread slow([&] {
    try {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::address_v4::loopback(), port()});
    std::string bytes = request_bytes(port(), started.token, list);
    for (char c : bytes) {
      asio::write(socket, asio::buffer(&c, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    char head[12] = {};
    boost::system::error_code error;
    asio::read(socket, asio::buffer(head), error);
    slow_answered = std::string(head, 12) == "HTTP/1.1 200";
    } catch (const std::exception&) {
      slow_answered = false;
    }
  });

  std::vector<std::vector<double>> latencies(kClients);
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  auto until = Clock::now() + kLoadTime;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      while (Clock::now() < until) {
        auto t0 = Clock::now();
        try {
          auto reply = http_request(port(), "POST", "/mcp", mcp_headers(started.token, "tools/list"), list);
          if (reply.status != 200) ++failures;
        } catch (const std::exception&) {
          ++failures;
        }
        latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
    });
  }
  for (auto& t : clients) t.join();
  slow.join();
  EXPECT_TRUE(slow_answered);
  EXPECT_EQ(failures, 0);

  // At the cap the body is read; one byte more is refused before it is read whole.
  std::string padded = list;
  padded.insert(padded.size() - 1, ",\"pad\":\"\"");
  padded.insert(padded.size() - 2, std::string(kMaxBodyBytes - padded.size(), 'x'));
  ASSERT_EQ(padded.size(), kMaxBodyBytes);
  EXPECT_EQ(http_request(port(), "POST", "/mcp", mcp_headers(started.token, "tools/list"), padded).status, 200u);
  std::string over = request_bytes(port(), started.token, padded + " ");
  EXPECT_EQ(answer_head(port(), over), "HTTP/1.1 413");

  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  ASSERT_FALSE(all.empty());
  std::printf("tool server load: %zu requests from %d clients in %lld ms, p50 %.2f ms, p99 %.2f ms, peak rss %ld KiB\n",
              all.size(), kClients, static_cast<long long>(kLoadTime.count()), all[all.size() / 2],
              all[all.size() * 99 / 100], peak_rss_kib());

  mcp_stop(*state_, started.token);
  idle.clear();
  client_io.reset();
  // The server notices the peers' close on its next read; give it a moment.
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (open_descriptors() > descriptors_before && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_LE(open_descriptors(), descriptors_before);
  EXPECT_EQ(state_->session_count(), 0u);
  EXPECT_EQ(state_->pending_count(), 0u);
}

// Any local process may open connections, token or not. A thousand that sit idle must
// neither take the program's descriptors nor keep the agent's `tools/list` waiting:
// the server closes the oldest idle ones without a token as new ones arrive.
TEST_F(McpLoadTest, AThousandIdlePeersDoNotStarveTheAgent) {
  constexpr std::size_t kIdlePeers = 1000;
  // The peers' ends are in this process too: room for them beside the server's.
  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  const rlimit saved = files;
  if (files.rlim_cur < 4 * kIdlePeers) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4 * kIdlePeers);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
  }
  ASSERT_GE(files.rlim_cur, 2 * kIdlePeers) << "the hard limit of open files is too low for this test";
  // An idle peer is cut off at the request time limit; that limit is set long, so that
  // only the server's closing of idle peers can make room for the agent within it.
  constexpr auto kPeerLimit = std::chrono::seconds(60);
  McpSettings settings = state_->settings();
  settings.request_io_time = kPeerLimit;
  state_->configure(settings);
  auto started = start({"search"}, std::make_shared<RecordingSink>());
  const std::size_t descriptors_before = open_descriptors();

  auto client_io = std::make_unique<asio::io_context>();
  std::vector<asio::ip::tcp::socket> idle;
  idle.reserve(kIdlePeers);
  for (std::size_t i = 0; i < kIdlePeers; ++i) {
    idle.emplace_back(*client_io);
    idle.back().connect({asio::ip::address_v4::loopback(), port()});
  }
  // The server's side holds no more than its bound, however many peers came. Newcomers
  // may stand past the idle bounds until they have been quiet a while, so the bound on
  // open connections is the outer one, with the line of those waiting for room.
  auto settle = Clock::now() + std::chrono::seconds(5);
  // A few above it are peers that gave way and whose close is still on its way through
  // the server's thread.
  const auto limits = state_->settings().connections;
  const std::size_t bound = limits.max_open + limits.max_waiting + limits.max_total / 4;
  // The server may still be taking peers from its backlog: judge the count once it has
  // held still for a while.
  std::size_t seen = open_descriptors();
  auto still_since = Clock::now();
  while (Clock::now() < settle &&
         (seen > descriptors_before + kIdlePeers + bound || Clock::now() - still_since < std::chrono::milliseconds(300))) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::size_t now_open = open_descriptors();
    if (now_open != seen) still_since = Clock::now();
    seen = now_open;
  }
  EXPECT_LE(open_descriptors(), descriptors_before + kIdlePeers + bound);

  const auto asked = Clock::now();
  auto reply = http_request(port(), "POST", "/mcp", mcp_headers(started.token, "tools/list"),
                            mcp_request(1, "tools/list").dump());
  const auto took = std::chrono::duration<double, std::milli>(Clock::now() - asked);
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.json()["result"]["tools"].size(), 1u);
  EXPECT_LT(took, kPeerLimit) << "answered only once idle peers timed out";
  std::printf("tools/list beside %zu idle peers: %.2f ms\n", kIdlePeers, took.count());

  idle.clear();
  client_io.reset();
  mcp_stop(*state_, started.token);
  setrlimit(RLIMIT_NOFILE, &saved);
}

// Raises the soft limit of open files for a test that holds many connections of both
// ends in this process, and puts it back after.
class RoomForDescriptors {
 public:
  explicit RoomForDescriptors(rlim_t wanted) {
    EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &saved_), 0);
    rlimit raised = saved_;
    if (raised.rlim_cur < wanted) raised.rlim_cur = std::min<rlim_t>(raised.rlim_max, wanted);
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    enough_ = raised.rlim_cur >= wanted;
  }
  ~RoomForDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }
  bool enough() const { return enough_; }

 private:
  rlimit saved_{};
  bool enough_ = false;
};

// What the SDK load script reported, and whether it ended well.
struct SdkLoad {
  bool ok = false;
  ordered_json figures;
};

// Runs tests/reliability/sdk_load.mjs against a session and waits for it to end.
SdkLoad run_sdk_load(const std::string& config, const std::string& mode, int count, const std::string& tool = "") {
  const std::filesystem::path root(VANTRELO_SOURCE_DIR);
  const auto sdk = root / "tools/npm/node_modules/@modelcontextprotocol/sdk";
  EXPECT_TRUE(std::filesystem::exists(sdk / "package.json")) << "run scripts/setup to install the npm test packages";
  // Only a run that has lost calls comes near this; it then fails instead of hanging.
  constexpr int kLimitMs = 120000;
  const std::string command = "node '" + (root / "tests/reliability/sdk_load.mjs").string() + "' '" + sdk.string() +
                              "' '" + config + "' " + std::to_string(kLimitMs) + " " + mode + " " +
                              std::to_string(count) + " " + tool;
  SdkLoad load;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return load;
  std::string out;
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  load.ok = ::pclose(pipe) == 0;
  load.figures = ordered_json::parse(out, nullptr, false);
  return load;
}

// A sink that answers every `echo` call at once with its arguments.
std::shared_ptr<RecordingSink> echoing(const std::shared_ptr<McpState>& state) {
  auto sink = std::make_shared<RecordingSink>();
  // Weakly: the state holds the session, which holds this sink.
  sink->set_handler([weak = std::weak_ptr<McpState>(state)](const ordered_json& event) {
    auto state = weak.lock();
    if (state && event["kind"] == "call") mcp_resolve(*state, event["id"], event["arguments"], {}, {}, {});
  });
  return sink;
}

// A local process holds 300 connections that each sent half a request head and then
// nothing. The server is full of them, but a head that has not come whole within its
// grace gives way to a newcomer: every one of the agent's calls is answered.
TEST_F(McpLoadTest, HalfOpenHeadsDoNotLockTheAgentOut) {
  constexpr int kHalfOpen = 300;
  constexpr int kCalls = 200;
  RoomForDescriptors room(4 * kHalfOpen + 256);
  ASSERT_TRUE(room.enough()) << "the hard limit of open files is too low for this test";
  McpSettings settings;
  settings.request_io_time = std::chrono::seconds(60);  // only giving way can make room
  state_->configure(settings);
  // The SDK checks what it lists: each tool needs its input schema.
  auto started = start({ordered_json{{"name", "search"}, {"inputSchema", {{"type", "object"}}}}},
                       std::make_shared<RecordingSink>());
  asio::io_context io;
  std::vector<asio::ip::tcp::socket> held;
  const std::string half = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port()) + "\r\n";
  for (int i = 0; i < kHalfOpen; ++i) {
    held.emplace_back(io);
    held.back().connect({asio::ip::address_v4::loopback(), port()});
    asio::write(held.back(), asio::buffer(half));
  }
  ASSERT_TRUE(wait_until([&] {
    return state_->open_connections() >= static_cast<std::size_t>(state_->settings().connections.max_open);
  })) << "the server never filled";
  auto load = run_sdk_load(started.config, "list", kCalls);
  EXPECT_TRUE(load.ok) << load.figures.dump();
  EXPECT_EQ(load.figures["answered"], kCalls) << load.figures.dump();
  std::printf("tools/list beside %d half-open heads: %s\n", kHalfOpen, load.figures.dump().c_str());
}

// Past the bound of connections nothing is lost: 300 clients (each on its own
// connection) calling at once, and one client with 1,000 calls at once, all answered.
TEST_F(McpLoadTest, EveryConcurrentCallIsAnsweredPastTheBound) {
  RoomForDescriptors room(4096);
  ASSERT_TRUE(room.enough()) << "the hard limit of open files is too low for this test";
  auto started = start({"echo"}, echoing(state_));
  struct Shape {
    const char* mode;
    int count;
  };
  for (const Shape shape : {Shape{"clients", 300}, Shape{"parallel", 1000}}) {
    auto load = run_sdk_load(started.config, shape.mode, shape.count, "echo");
    EXPECT_TRUE(load.ok) << shape.mode << ": " << load.figures.dump();
    EXPECT_EQ(load.figures["answered"], shape.count) << shape.mode << ": " << load.figures.dump();
    std::printf("%s %d: %s\n", shape.mode, shape.count, load.figures.dump().c_str());
  }
  EXPECT_EQ(state_->pending_count(), 0u);
}

}  // namespace
}  // namespace commands::mcp::testing

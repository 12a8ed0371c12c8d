// Test fixture for the tool server: a running server on its own io_context, a
// recording call sink, and a small blocking HTTP client.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/mcp/call_sink.h"
#include "commands/mcp/mcp_commands.h"
#include "commands/mcp/mcp_state.h"

namespace commands::mcp::testing {

using nlohmann::ordered_json;

// Records every event; an optional handler sees each one first and may answer it.
class RecordingSink : public CallSink {
 public:
  using Handler = std::function<void(const ordered_json&)>;
  explicit RecordingSink(bool accept = true) : accept_(accept) {}

  void set_handler(Handler handler);
  bool send(const ordered_json& event) override;
  std::vector<ordered_json> events() const;
  // Waits until `count` events have arrived; returns them.
  std::vector<ordered_json> wait_for(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  bool accept_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ordered_json> events_;
  Handler handler_;
};

struct HttpReply {
  unsigned status = 0;
  std::map<std::string, std::string> headers;  // lowercase names
  std::string body;
  ordered_json json() const { return ordered_json::parse(body); }
};

// Waits until `done` holds, looking again as the server works; false when it has not
// come to hold within `limit` (far beyond what a sound run takes).
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));

// One blocking HTTP/1.1 exchange on a fresh connection.
HttpReply http_request(std::uint16_t port, const std::string& method, const std::string& target,
                       const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body);

// Writes `bytes` on a fresh connection and reads until the server closes it.
std::string raw_exchange(std::uint16_t port, const std::string& bytes);

// The headers and `_meta` a correct request of this revision carries.
std::vector<std::pair<std::string, std::string>> mcp_headers(const std::string& token, const std::string& method,
                                                             std::optional<std::string> name = std::nullopt);
ordered_json mcp_request(const ordered_json& id, const std::string& method, ordered_json params = ordered_json::object());

class McpServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // mcp_start with the given tools (names only, or full descriptors).
  McpStartResult start(const std::vector<ordered_json>& tools, std::shared_ptr<CallSink> sink,
                       std::optional<std::string> instructions = std::nullopt);
  std::uint16_t port() const { return *state_->port(); }
  HttpReply post(const std::string& token, const ordered_json& body, const std::string& method,
                 std::optional<std::string> name = std::nullopt);

  std::shared_ptr<McpState> state_ = std::make_shared<McpState>();
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::vector<std::thread> threads_;
};

}  // namespace commands::mcp::testing

// McpState: the tool server's shared state, one per process.
//
// Holds the sessions (by bearer token), the tool calls waiting for the interface
// (by call id) and the port of the one listener. The commands, the server task and
// every request handler share it; it guards its own maps, and no lock is held while
// a request is answered or an event is sent.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/mcp/call_sink.h"
#include "commands/mcp/connection_table.h"
#include "commands/mcp/tool_descriptor.h"
#include "commands/mcp/tool_reply.h"

namespace commands::mcp {

struct McpSession {
  std::vector<ToolDescriptor> tools;
  std::optional<std::string> instructions;
  std::shared_ptr<CallSink> on_call;
};

struct PendingCall {
  std::string token;  // the calling session's token; mcp_stop finds its calls by it
  ReplySender reply;
  // The JSON-RPC id of the request that made the call, as compact JSON text: a client's
  // cancellation names the request by it.
  std::string request_key;
};

// Knobs the program leaves at their defaults; tests shorten the timeouts and pin
// the port to provoke a failed bind.
struct McpSettings {
  // The length of one second of a tool-call timeout.
  std::chrono::milliseconds timeout_unit{1000};
  // 0 lets the system choose the listener's port.
  std::uint16_t listen_port = 0;
  // The longest a request's head and body, and then its answer, may take to cross the
  // connection; a peer that sends or reads slowly (or not at all) is cut off.
  std::chrono::milliseconds request_io_time{std::chrono::seconds(10)};
  // How long an answer may wait for the client to take any of it: a client busy with
  // other work reads its tool answer late and must still get it whole.
  std::chrono::milliseconds answer_stall_time{std::chrono::minutes(5)};
  ConnectionLimits connections;
};

class McpState {
 public:
  McpState() = default;
  McpState(const McpState&) = delete;
  McpState& operator=(const McpState&) = delete;

  void configure(McpSettings settings);
  McpSettings settings() const;

  // Sessions. A session is immutable once inserted: lookups share it.
  void insert_session(std::string token, McpSession session);
  std::shared_ptr<const McpSession> find_session(std::string_view token) const;
  bool remove_session(std::string_view token);
  std::size_t session_count() const;
  // The session token equal to `candidate`, compared without an early exit so the
  // time taken does not tell where a guess first differs.
  std::optional<std::string> match_token(std::string_view candidate) const;

  // Pending tool calls. Whoever takes an entry first owns the call's outcome. A call
  // whose session is gone (stopped since the call found it) is not inserted: false.
  bool insert_pending(std::string id, PendingCall call);
  std::optional<PendingCall> take_pending(std::string_view id);
  std::vector<PendingCall> take_pending_of_session(std::string_view token);
  // The call that the session's request with this id made, with its call id.
  std::optional<std::pair<std::string, PendingCall>> take_pending_of_request(std::string_view token,
                                                                             std::string_view request_key);
  std::size_t pending_count() const;

  // The listener's port: absent until the first successful bind. `lock_port` is held
  // across the check, the bind and the recording, so only one listener is bound.
  std::unique_lock<std::mutex> lock_port() { return std::unique_lock(port_mutex_); }
  std::optional<std::uint16_t>& port(const std::unique_lock<std::mutex>& held) {
    (void)held;
    return port_;
  }
  std::optional<std::uint16_t> port() const;

  // The listener's connection table, watched so that tests and figures can see it.
  void watch_connections(const std::shared_ptr<ConnectionTable>& table);
  // Connections served and waiting in line (0 before the listener runs), and of those
  // the ones waiting.
  std::size_t open_connections() const;
  std::size_t waiting_connections() const;

 private:
  mutable std::mutex settings_mutex_;
  McpSettings settings_;

  mutable std::shared_mutex sessions_mutex_;
  std::unordered_map<std::string, std::shared_ptr<const McpSession>> sessions_;

  mutable std::mutex pending_mutex_;
  std::unordered_map<std::string, PendingCall> pending_;

  mutable std::mutex port_mutex_;
  std::optional<std::uint16_t> port_;

  mutable std::mutex connections_mutex_;
  std::weak_ptr<ConnectionTable> connections_;
};

// Equal length and equal bytes, looking at every byte whatever the first difference.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace commands::mcp

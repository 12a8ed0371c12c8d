// Forwarding of one tools/call to the interface and the answers built from its
// outcome: the call event, the reply slot, the timeout by tool name, the guard that
// withdraws a call nobody will answer, and the tool results.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "commands/mcp/http_answer.h"
#include "commands/mcp/mcp_state.h"

namespace boost::asio {
class any_io_executor;
}

namespace commands::mcp {

enum class CancelReason { Timeout, Closed };

inline constexpr std::int64_t kWaitToolTimeoutSeconds = 1620;
inline constexpr std::int64_t kDefaultToolTimeoutSeconds = 300;

inline constexpr std::string_view kNotAvailableText = "{} is not available here.";
inline constexpr std::string_view kCouldNotRunText = "Vantrelo could not run that tool.";
inline constexpr std::string_view kTimedOutText = "That tool call timed out.";
inline constexpr std::string_view kCancelledText = "That tool call was cancelled.";

// Seconds a call may wait for the interface; none for `ask`, which waits as long as
// the user needs.
std::optional<std::int64_t> tool_call_timeout(std::string_view name);

nlohmann::ordered_json call_event(std::string_view id, std::string_view name, nlohmann::ordered_json arguments);
nlohmann::ordered_json cancel_event(std::string_view id, CancelReason reason);

HttpAnswer text_tool_result(const nlohmann::ordered_json& request_id, std::string_view text, bool is_error);
HttpAnswer content_tool_result(const nlohmann::ordered_json& request_id, nlohmann::ordered_json content,
                               std::optional<nlohmann::ordered_json> structured);

// Withdraws a sent call that will not be answered. Released without an outcome (the
// request was dropped), it withdraws with "closed".
class PendingCallGuard {
 public:
  PendingCallGuard(std::shared_ptr<McpState> state, std::shared_ptr<CallSink> on_call, std::string id);
  PendingCallGuard(PendingCallGuard&& other) noexcept = default;
  PendingCallGuard& operator=(PendingCallGuard&&) = delete;
  PendingCallGuard(const PendingCallGuard&) = delete;
  ~PendingCallGuard();

  // Removes the call; only if it was still pending, tells the interface so.
  void withdraw(CancelReason reason);
  // Removes the call without telling the interface (its reply slot closed).
  void dismiss();

 private:
  std::shared_ptr<McpState> state_;
  std::shared_ptr<CallSink> on_call_;
  std::string id_;
};

class ReplyChannel;

// A call that was sent to the interface and now waits for its reply.
struct ForwardedCall {
  nlohmann::ordered_json request_id;
  std::string call_id;
  std::string tool_name;
  std::optional<std::chrono::milliseconds> timeout;
  std::shared_ptr<ReplyChannel> reply;
  PendingCallGuard guard;
};

using PostOutcome = std::variant<HttpAnswer, ForwardedCall>;

// Steps 1 to 6 of a tools/call: an immediate answer, or the forwarded call.
PostOutcome begin_tool_call(const std::shared_ptr<McpState>& state, const std::string& token,
                            const nlohmann::ordered_json& request_id, const nlohmann::ordered_json& params,
                            const boost::asio::any_io_executor& executor);

// What the wait for a forwarded call ended with (a closed connection has no answer).
struct SlotClosed {};
struct TimedOut {};
using WaitOutcome = std::variant<ToolReply, SlotClosed, TimedOut>;

HttpAnswer finish_tool_call(ForwardedCall& call, WaitOutcome outcome);

// How a pending call records the id of the request that made it.
std::string request_key(const nlohmann::ordered_json& request_id);

// A client's `notifications/cancelled` for its request `request_id`: the call that
// request made is withdrawn ("closed" to the interface) and its request answered as
// cancelled. False when no such call waits.
bool cancel_requested_call(McpState& state, const std::string& token, const nlohmann::ordered_json& request_id);

}  // namespace commands::mcp

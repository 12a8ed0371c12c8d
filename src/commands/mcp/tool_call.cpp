// tools/call: forwarding to the interface, withdrawal, and the answers.
#include "commands/mcp/tool_call.h"

#include <algorithm>

#include <fmt/format.h>

#include "commands/mcp/reply_channel.h"
#include "commands/mcp/rpc_envelope.h"
#include "commands/mcp/session_token.h"

namespace commands::mcp {

using nlohmann::ordered_json;

std::optional<std::int64_t> tool_call_timeout(std::string_view name) {
  if (name == "ask") return std::nullopt;
  if (name == "wait") return kWaitToolTimeoutSeconds;
  return kDefaultToolTimeoutSeconds;
}

ordered_json call_event(std::string_view id, std::string_view name, ordered_json arguments) {
  ordered_json event = ordered_json::object();
  event["kind"] = "call";
  event["id"] = id;
  event["name"] = name;
  event["arguments"] = std::move(arguments);
  return event;
}

ordered_json cancel_event(std::string_view id, CancelReason reason) {
  ordered_json event = ordered_json::object();
  event["kind"] = "cancel";
  event["id"] = id;
  event["reason"] = reason == CancelReason::Timeout ? "timeout" : "closed";
  return event;
}

// A tool's failure is still a successful JSON-RPC response with status 200; only `isError` tells
// the client about it.
HttpAnswer text_tool_result(const ordered_json& request_id, std::string_view text, bool is_error) {
  ordered_json item = ordered_json::object();
  item["type"] = "text";
  item["text"] = text;
  ordered_json result = ordered_json::object();
  result["content"] = ordered_json::array({std::move(item)});
  result["isError"] = is_error;
  return rpc_result(request_id, std::move(result));
}

HttpAnswer content_tool_result(const ordered_json& request_id, ordered_json content,
                               std::optional<ordered_json> structured) {
  ordered_json result = ordered_json::object();
  result["content"] = std::move(content);
  result["isError"] = false;
  if (structured) result["structuredContent"] = std::move(*structured);
  return rpc_result(request_id, std::move(result));
}

PendingCallGuard::PendingCallGuard(std::shared_ptr<McpState> state, std::shared_ptr<CallSink> on_call,
                                   std::string id)
    : state_(std::move(state)), on_call_(std::move(on_call)), id_(std::move(id)) {}

// A moved-from guard holds a null `state_`, so of a chain of moved guards only the last one
// withdraws the call.
PendingCallGuard::~PendingCallGuard() { withdraw(CancelReason::Closed); }

void PendingCallGuard::withdraw(CancelReason reason) {
  if (!state_) return;
  // Moving `state_` out makes the guard single-use: a later withdraw, dismiss or destructor
  // returns at the null check.
  auto state = std::move(state_);
  // Whoever takes the entry settles the call. If it is already gone, the call was answered or
  // cancelled elsewhere and no cancel event may follow.
  if (!state->take_pending(id_)) return;
  try {
    (void)on_call_->send(cancel_event(id_, reason));  // a failed send changes nothing
  } catch (...) {
    // A sink that throws must not take the connection's task with it.
  }
}

void PendingCallGuard::dismiss() {
  if (!state_) return;
  auto state = std::move(state_);
  (void)state->take_pending(id_);
}

PostOutcome begin_tool_call(const std::shared_ptr<McpState>& state, const std::string& token,
                            const ordered_json& request_id, const ordered_json& params,
                            const boost::asio::any_io_executor& executor) {
  // find gives end() on a value that is not an object, so params of null or an array get the same
  // error as a missing name.
  auto name_it = params.find("name");
  if (name_it == params.end() || !name_it->is_string()) {
    return rpc_error(request_id, kInvalidParams, "tools/call requires a name");
  }
  std::string name = name_it->get<std::string>();
  auto args_it = params.find("arguments");
  // Only a missing member becomes {}; an explicit null is forwarded as null.
  ordered_json arguments = args_it != params.end() ? *args_it : ordered_json::object();

  auto session = state->find_session(token);
  bool offered = session && std::any_of(session->tools.begin(), session->tools.end(),
                                        [&](const ToolDescriptor& tool) { return tool.name == name; });
  // An unknown session and an unknown tool get the same answer, a tool result rather than an RPC
  // error.
  if (!offered) return text_tool_result(request_id, fmt::format(fmt::runtime(kNotAvailableText), name), true);

  std::string id = new_uuid_v4();
  auto channel = std::make_shared<ReplyChannel>(executor);
  // The entry must exist before the event is sent, since the reply may arrive before send returns
  // and would find no call to resolve.
  if (!state->insert_pending(id, PendingCall{token, ReplySender(channel), request_key(request_id)})) {
    // mcp_stop came between the lookup and the insertion: stopped, as if swept.
    return text_tool_result(request_id, kCancelledText, true);
  }

  bool sent = false;
  try {
    sent = session->on_call->send(call_event(id, name, std::move(arguments)));
  } catch (...) {
    sent = false;
  }
  // The interface did not get the call, so the entry is removed without a cancel event. The guard
  // is created only below for the same reason.
  if (!sent) {
    (void)state->take_pending(id);
    return text_tool_result(request_id, kCouldNotRunText, true);
  }

  std::optional<std::chrono::milliseconds> timeout;
  // The seconds are scaled by the configured unit: with a unit of 1000 ms, the default 300 gives
  // 300000 ms. For `ask` the timeout stays empty.
  if (auto seconds = tool_call_timeout(name)) timeout = *seconds * state->settings().timeout_unit;
  // The guard copies the id, which the next line moves into the ForwardedCall.
  PendingCallGuard guard(state, session->on_call, id);
  return ForwardedCall{request_id, std::move(id), std::move(name), timeout, std::move(channel), std::move(guard)};
}

// The JSON text keeps the types apart: the number 1 gives 1, the string "1" keeps its quotes, so
// the two ids never match each other.
std::string request_key(const ordered_json& request_id) {
  return request_id.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

bool cancel_requested_call(McpState& state, const std::string& token, const ordered_json& request_id) {
  // Taking the entry first leaves nothing for the request's guard to find, so the interface gets
  // at most one cancel event for this call.
  auto taken = state.take_pending_of_request(token, request_key(request_id));
  if (!taken) return false;
  auto& [id, call] = *taken;
  // The client no longer waits: the interface is told as for a request that went away,
  // and the request, if its connection still waits, is answered as cancelled.
  if (auto session = state.find_session(token)) {
    try {
      (void)session->on_call->send(cancel_event(id, CancelReason::Closed));
    } catch (...) {
      // A sink that throws must not take the connection's task with it.
    }
  }
  // This wakes the waiting request with an Error reply, which finish_tool_call turns into a result
  // with `isError` set.
  std::move(call.reply).send(ToolReply{ToolReply::Error{std::string(kCancelledText)}});
  return true;
}

HttpAnswer finish_tool_call(ForwardedCall& call, WaitOutcome outcome) {
  if (auto* reply = std::get_if<ToolReply>(&outcome)) {
    // mcp_resolve took the entry already; the guard has nothing left to withdraw.
    call.guard.dismiss();
    if (auto* error = std::get_if<ToolReply::Error>(&reply->reply)) {
      return text_tool_result(call.request_id, error->text, true);
    }
    if (auto* value = std::get_if<ToolReply::Value>(&reply->reply)) {
      const auto& v = value->value;
      // A string is passed on bare, without JSON quotes; any other value becomes its compact JSON
      // text, so true gives "true".
      std::string text = v.is_string() ? v.get<std::string>()
                                       : v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
      return text_tool_result(call.request_id, text, false);
    }
    auto& content = std::get<ToolReply::Content>(reply->reply);
    return content_tool_result(call.request_id, std::move(content.content), std::move(content.structured));
  }
  // The sender was released without a reply, so the entry is no longer waiting for one and the
  // interface gets no cancel event.
  if (std::holds_alternative<SlotClosed>(outcome)) {
    call.guard.dismiss();
    return text_tool_result(call.request_id, kCancelledText, true);
  }
  // If a reply took the entry just as the timer ran out, withdraw sends nothing, but the client is
  // still told of the timeout.
  call.guard.withdraw(CancelReason::Timeout);
  return text_tool_result(call.request_id, kTimedOutText, true);
}

}  // namespace commands::mcp

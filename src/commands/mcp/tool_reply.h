// ToolReply and ReplySender: the single-use slot through which a waiting tool call
// receives its answer.
//
// The waiting HTTP request holds the receiving end (reply_channel.h, which needs
// Asio); everything else only sees the sender, so this header stays light.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace commands::mcp {

struct ToolReply {
  struct Value {
    nlohmann::ordered_json value;
  };
  struct Content {
    nlohmann::ordered_json content;
    std::optional<nlohmann::ordered_json> structured;
  };
  struct Error {
    std::string text;
  };
  std::variant<Value, Content, Error> reply;
};

class ReplyChannel;

// Sends at most once. A sender released without sending closes the slot, which the
// waiter sees as "closed without a reply".
class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<ReplyChannel> channel);
  ReplySender(ReplySender&& other) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept;
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  ~ReplySender();

  // Hands the reply to the waiter. A waiter that is already gone drops it unnoticed.
  void send(ToolReply reply) &&;

 private:
  void close();

  std::shared_ptr<ReplyChannel> channel_;
};

}  // namespace commands::mcp

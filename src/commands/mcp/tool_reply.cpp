// The sending end of a tool call's reply slot.
#include "commands/mcp/tool_reply.h"

#include "commands/mcp/reply_channel.h"

namespace commands::mcp {

ReplySender::ReplySender(std::shared_ptr<ReplyChannel> channel) : channel_(std::move(channel)) {}

ReplySender& ReplySender::operator=(ReplySender&& other) noexcept {
  if (this != &other) {
    close();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

ReplySender::~ReplySender() { close(); }

void ReplySender::send(ToolReply reply) && {
  if (!channel_) return;
  auto channel = std::move(channel_);
  // try_send fails only when the slot is already closed or full; both mean nobody
  // will read this reply, which is dropped as the protocol allows.
  (void)channel->channel().try_send(boost::system::error_code{}, std::move(reply));
}

void ReplySender::close() {
  if (!channel_) return;
  auto channel = std::move(channel_);
  channel->channel().close();
}

}  // namespace commands::mcp

// ReplyChannel: the receiving side of a tool call's reply slot, an Asio channel the
// waiting request can await together with its timer and its connection.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/system/error_code.hpp>

#include "commands/mcp/tool_reply.h"

namespace commands::mcp {

class ReplyChannel {
 public:
  using Channel = boost::asio::experimental::concurrent_channel<void(boost::system::error_code, ToolReply)>;

  // One buffered reply, so the sender never waits for the receiver.
  explicit ReplyChannel(boost::asio::any_io_executor executor) : channel_(std::move(executor), 1) {}

  Channel& channel() { return channel_; }

 private:
  Channel channel_;
};

}  // namespace commands::mcp

// The tool server's HTTP listener: one per process, on 127.0.0.1, serving POST /mcp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "commands/mcp/mcp_state.h"

namespace boost::asio {
class io_context;
}

namespace commands::mcp {

// Largest request body read; a larger one is answered 413 and the connection closed.
inline constexpr std::size_t kMaxBodyBytes = 8u << 20;

struct ListenError {
  enum class Step { Bind, Address } step;
  std::string message;  // the system's error text
};

// Binds 127.0.0.1:`port` (0: the system chooses) and starts the server task on `io`;
// returns the bound port. The task runs until the io_context stops.
base::Result<std::uint16_t, ListenError> start_local_server(boost::asio::io_context& io,
                                                            std::shared_ptr<McpState> state, std::uint16_t port);

}  // namespace commands::mcp

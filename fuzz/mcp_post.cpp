// The tool server's request path on raw HTTP bytes: the HTTP parser with the
// server's limits, then the POST handler of /mcp with one live session. Forwarded
// tool calls are dropped at once, as when the client goes away.
#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "commands/mcp/handle_post.h"
#include "commands/mcp/local_server.h"
#include "commands/mcp/mcp_state.h"
#include "commands/mcp/tool_descriptor.h"

namespace {

namespace http = boost::beast::http;
using namespace commands::mcp;

class AcceptingSink : public CallSink {
 public:
  bool send(const nlohmann::ordered_json&) override { return true; }
};

constexpr const char* kToken = "fuzz-session-token";

std::shared_ptr<McpState> make_state() {
  auto state = std::make_shared<McpState>();
  McpSession session;
  for (const char* name : {"search", "read"}) {
    auto tool = read_tool_descriptor(nlohmann::ordered_json{{"name", name}, {"inputSchema", {{"type", "object"}}}});
    if (tool.ok()) session.tools.push_back(std::move(tool).value());
  }
  session.instructions = "fuzz";
  session.on_call = std::make_shared<AcceptingSink>();
  state->insert_session(kToken, std::move(session));
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::shared_ptr<McpState> state = make_state();
  static boost::asio::io_context io;
  http::request_parser<http::string_body> parser;
  parser.body_limit(kMaxBodyBytes);
  parser.eager(true);
  boost::beast::error_code error;
  std::size_t used = 0;
  while (!parser.is_done() && used < size) {
    std::size_t n = parser.put(boost::asio::buffer(data + used, size - used), error);
    used += n;
    // The parser has looked at every byte it was given and waits for more, which the
    // server would read from the socket before it asks again; here the input has ended.
    // Asking again with the same bytes breaks the parser's own preconditions.
    if (error == http::error::need_more) {
      error = {};
      break;
    }
    if (error || n == 0) break;
  }
  // The server only ever sees an end of stream after some bytes.
  if (!error && !parser.is_done() && parser.got_some()) parser.put_eof(error);
  if (error || !parser.is_done()) return 0;
  const auto& request = parser.get();
  HeaderList headers;
  for (const auto& field : request) headers.add(std::string(field.name_string()), std::string(field.value()));
  auto outcome = handle_post(state, headers, request.body(), io.get_executor());
  // A forwarded call leaves a pending entry until its guard goes with the outcome.
  (void)outcome;
  return 0;
}

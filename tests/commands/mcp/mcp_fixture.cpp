// The tool-server test fixture.
#include "mcp_fixture.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace commands::mcp::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// The helpers here let a test act as both ends of the tool server: RecordingSink receives the
// events the server sends out, and the HTTP functions play the client over loopback. McpServerTest
// runs the server's io_context on two background threads, so the test thread is free to block in a
// request or a wait. Sink state is therefore touched from several threads and stays behind one
// mutex. SetUp must run before a session is started, and TearDown stops and joins the threads
// before the members they use are destroyed.
void RecordingSink::set_handler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

// The handler is copied under the lock but called after it is released, so it may call events() or
// set_handler() without deadlocking on the non-recursive mutex. The event is stored and waiters
// are woken before the handler runs, so wait_for can return while the handler is still busy. A
// sink built with accept = false stores nothing and returns false.
bool RecordingSink::send(const ordered_json& event) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (!accept_) return false;
    events_.push_back(event);
    handler = handler_;
  }
  changed_.notify_all();
  if (handler) handler(event);
  return true;
}

std::vector<ordered_json> RecordingSink::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// A timeout is not reported: the caller gets whatever has arrived, perhaps fewer than count
// events, and must check the size.
std::vector<ordered_json> RecordingSink::wait_for(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
  return events_;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so it is looked at least once, even with a limit
  // of zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

HttpReply http_request(std::uint16_t port, const std::string& method, const std::string& target,
                       const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
  http::request<http::string_body> req{http::string_to_verb(method), target, 11};
  bool has_host = false;
  for (const auto& [name, value] : headers) {
    if (beast::iequals(name, "host")) has_host = true;
  }
  // A default Host is added only when the caller gave none, so a test can send a foreign one
  // without two Host fields going out.
  if (!has_host) req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  // insert keeps fields of the same name side by side, where set would replace the earlier one.
  for (const auto& [name, value] : headers) req.insert(name, value);
  req.body() = body;
  // Derives Content-Length from the body, so the body has to be assigned first.
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // Raises the response limit to 64 * 1,048,576 = 67,108,864 bytes; a larger body makes the read
  // throw.
  parser.body_limit(64u << 20);
  http::read(stream, buffer, parser);
  const auto& res = parser.get();
  HttpReply reply;
  reply.status = res.result_int();
  for (const auto& field : res) {
    std::string name(field.name_string());
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // emplace keeps the first value when a header name repeats.
    reply.headers.emplace(name, std::string(field.value()));
  }
  reply.body = res.body();
  beast::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  return reply;
}

std::string raw_exchange(std::uint16_t port, const std::string& bytes) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
  asio::write(socket, asio::buffer(bytes));
  std::string out;
  beast::error_code error;
  char chunk[4096];
  for (;;) {
    std::size_t n = socket.read_some(asio::buffer(chunk), error);
    out.append(chunk, n);
    // The end of the stream arrives as an error, so this is the normal way out. A server that
    // keeps the connection open would block the loop.
    if (error) break;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> mcp_headers(const std::string& token, const std::string& method,
                                                             std::optional<std::string> name) {
  // Authorization must stay first: a refusal test overwrites headers[0] to send bad tokens.
  std::vector<std::pair<std::string, std::string>> headers = {
      {"Authorization", "Bearer " + token},
      {"Content-Type", "application/json"},
      {"MCP-Protocol-Version", "2026-07-28"},
      {"Mcp-Method", method},
  };
  if (name) headers.emplace_back("Mcp-Name", *name);
  return headers;
}

ordered_json mcp_request(const ordered_json& id, const std::string& method, ordered_json params) {
  ordered_json meta = ordered_json::object();
  meta["io.modelcontextprotocol/protocolVersion"] = "2026-07-28";
  meta["io.modelcontextprotocol/clientCapabilities"] = ordered_json::object();
  // Replaces any _meta the caller put into params. To send a wrong one, change the finished
  // request.
  params["_meta"] = std::move(meta);
  ordered_json body = ordered_json::object();
  body["jsonrpc"] = "2.0";
  body["id"] = id;
  body["method"] = method;
  body["params"] = std::move(params);
  return body;
}

void McpServerTest::SetUp() {
  // The work guard comes before the threads; without it run() would return at once, as nothing is
  // queued yet.
  work_.emplace(io_.get_executor());
  for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
}

void McpServerTest::TearDown() {
  work_.reset();
  // stop() makes run() return even with operations still pending, such as an open accept. The
  // joins must follow, since destroying a joinable thread ends the process.
  io_.stop();
  for (auto& t : threads_) t.join();
}

McpStartResult McpServerTest::start(const std::vector<ordered_json>& tools, std::shared_ptr<CallSink> sink,
                                    std::optional<std::string> instructions) {
  std::vector<ToolDescriptor> descriptors;
  for (const auto& tool : tools) {
    // A plain string is shorthand: "ask" becomes {"name":"ask"}. Both forms then go through
    // read_tool_descriptor.
    ordered_json value = tool.is_string() ? ordered_json{{"name", tool}} : tool;
    descriptors.push_back(read_tool_descriptor(value).value());
  }
  auto started = mcp_start(state_, io_, std::move(descriptors), std::move(instructions), std::move(sink));
  EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
  return std::move(started).value();
}

HttpReply McpServerTest::post(const std::string& token, const ordered_json& body, const std::string& method,
                              std::optional<std::string> name) {
  return http_request(port(), "POST", "/mcp", mcp_headers(token, method, std::move(name)), body.dump());
}

}  // namespace commands::mcp::testing

// The HTTP side of the tool server: accepting connections, reading requests,
// routing, waiting for forwarded tool calls, and writing answers.
//
// Each connection is one coroutine on its own strand. Connections are bounded in
// number (ConnectionTable; a newcomer that finds no room waits in line until there is,
// and every request that reached the server is answered, never reset) and in the time
// their requests take to cross; an answer is cut off only when the client takes none
// of it for a long while. A request is judged on its head: one without a valid token
// (or from a web page, or for another path) is answered and its connection closed
// before its body is read, so that connections without a token cost little and cannot
// crowd out the agents'. A forwarded tool call keeps its connection's coroutine waiting
// on three things at once: the reply slot, the call's timer and the socket (to notice a
// client that went away).
#include "commands/mcp/local_server.h"

#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <tuple>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

#include "commands/mcp/connection_table.h"
#include "commands/mcp/handle_post.h"
#include "commands/mcp/loopback_guard.h"
#include "commands/mcp/mcp_log.h"
#include "commands/mcp/reply_channel.h"

namespace commands::mcp {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
constexpr auto kTuple = asio::as_tuple(use_awaitable);

constexpr std::string_view kPath = "/mcp";
// Pause after an accept failure such as running out of descriptors, or while the line
// of newcomers is full, so the loop does not spin while the condition lasts.
constexpr std::chrono::milliseconds kAcceptRetryDelay{100};
// The shortest pause between two looks for room while newcomers wait: a peer whose
// bytes are on their way is not judged again at once.
constexpr std::chrono::milliseconds kRoomRecheck{50};
// After a refusal the peer's unread request is read away, so that closing the
// connection does not reset it before the peer has read the answer; a little of it,
// briefly.
constexpr std::size_t kDrainBytes = 64 * 1024;
constexpr std::chrono::milliseconds kDrainTime{1000};
// The most a head read takes from the socket at once (the parser bounds the head).
constexpr std::size_t kHeadReadBytes = 64 * 1024;
// What a client whose request could not be taken is told to wait before it tries again.
constexpr std::string_view kRetryAfterSeconds = "1";

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

Response make_response(const HttpAnswer& answer, unsigned version, bool keep_alive) {
  Response res{static_cast<http::status>(answer.status), version};
  if (answer.json) res.set(http::field::content_type, "application/json");
  if (answer.allow_post) res.set(http::field::allow, "POST");
  if (answer.status == 503) res.set(http::field::retry_after, kRetryAfterSeconds);
  res.body() = answer.body;
  res.keep_alive(keep_alive);
  res.prepare_payload();
  return res;
}

template <typename Fields>
HeaderList header_list(const Fields& req) {
  HeaderList headers;
  for (const auto& field : req) headers.add(std::string(field.name_string()), std::string(field.value()));
  return headers;
}

// Refusals that come before any route: requests a web page could have been tricked
// into sending.
template <typename Head>
std::optional<HttpAnswer> refuse_foreign(const Head& req) {
  auto host = req.find(http::field::host);
  if (host == req.end() || !is_loopback_host(host->value())) return HttpAnswer{403, {}, false, false};
  auto origin = req.find(http::field::origin);
  if (origin != req.end() && !is_loopback_origin(origin->value())) return HttpAnswer{403, {}, false, false};
  return std::nullopt;
}

// The answer to a request that could not be read; none when the peer is gone and
// nobody would read one.
std::optional<unsigned> status_for_read_error(const boost::system::error_code& error) {
  if (error == http::error::body_limit) return 413;
  if (error == http::error::header_limit) return 431;
  if (error == http::error::end_of_stream || error == http::error::partial_message) return std::nullopt;
  if (error.category() == http::make_error_code(http::error::bad_method).category()) return 400;
  return std::nullopt;
}

// Completes when the peer has closed its side (or the socket failed). Readiness can
// be stale (the reactor may report data an earlier read already took), so the
// socket is peeked at before deciding. Data that a client pipelines behind its call
// means it is still there: then only cancellation ends the watch.
awaitable<void> watch_for_close(tcp::socket& socket) {
  boost::system::error_code error;
  socket.non_blocking(true, error);
  for (;;) {
    auto [wait_error] = co_await socket.async_wait(tcp::socket::wait_read, kTuple);
    if (wait_error) co_return;
    char byte = 0;
    std::size_t n = socket.receive(asio::buffer(&byte, 1), tcp::socket::message_peek, error);
    if (error == asio::error::would_block || error == asio::error::try_again) continue;
    if (error || n == 0) co_return;
    break;
  }
  asio::steady_timer forever(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
  (void)co_await forever.async_wait(kTuple);
}

// Waits for a forwarded call's outcome. None when the client went away.
awaitable<std::optional<HttpAnswer>> wait_for_reply(ForwardedCall& call, tcp::socket& socket) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(co_await asio::this_coro::executor);
  if (call.timeout) {
    timer.expires_after(*call.timeout);
  } else {
    timer.expires_at(asio::steady_timer::time_point::max());
  }
  auto& slot = call.reply->channel();
  auto outcome = co_await (slot.async_receive(kTuple) || timer.async_wait(kTuple) || watch_for_close(socket));

  if (outcome.index() == 0) {
    auto& [error, reply] = std::get<0>(outcome);
    if (error) co_return finish_tool_call(call, SlotClosed{});
    co_return finish_tool_call(call, std::move(reply));
  }
  if (outcome.index() == 1) {
    // A reply that arrived together with the end of the time still wins.
    std::optional<ToolReply> late;
    slot.try_receive([&](boost::system::error_code error, ToolReply reply) {
      if (!error) late = std::move(reply);
    });
    if (late) co_return finish_tool_call(call, std::move(*late));
    co_return finish_tool_call(call, TimedOut{});
  }
  call.guard.withdraw(CancelReason::Closed);
  co_return std::nullopt;
}

// The answer a request gets from its head alone (a web page's, another path or method,
// no valid token), or the session token it showed.
struct HeadVerdict {
  std::optional<HttpAnswer> refused;
  std::optional<std::string> token;
};

template <typename Head>
HeadVerdict judge_head(const Head& req, const McpState& state) {
  if (auto refused = refuse_foreign(req)) return {refused, {}};
  if (req.target() != kPath) return {HttpAnswer{404, {}, false, false}, {}};
  if (req.method() == http::verb::get || req.method() == http::verb::delete_) return {method_not_allowed(), {}};
  if (req.method() != http::verb::post) return {HttpAnswer{405, {}, false, false}, {}};
  auto token = bearer_session_token(state, header_list(req));
  if (!token) return {unauthorized(), {}};
  return {std::nullopt, std::move(token)};
}

// The answer to one request that passed judge_head; none when the connection must
// close without one.
awaitable<std::optional<HttpAnswer>> answer_request(const Request& req, tcp::socket& socket,
                                                    const std::shared_ptr<McpState>& state) {
  auto outcome = handle_post(state, header_list(req), req.body(), co_await asio::this_coro::executor);
  if (auto* answer = std::get_if<HttpAnswer>(&outcome)) co_return std::move(*answer);
  co_return co_await wait_for_reply(std::get<ForwardedCall>(outcome), socket);
}

// Where a connection's coroutine is: only while it waits for a request or reads its
// head may the table's closer cut the wait short.
enum class Stage { kQuiet, kHead, kOther };

// One accepted connection, shared with the table's closer, which may end it from the
// accepting thread while it waits for a request or its head stalls.
struct Connection {
  explicit Connection(tcp::socket socket) : stream(std::move(socket)) {}
  beast::tcp_stream stream;
  Stage stage = Stage::kQuiet;  // on the connection's strand
  // The table let this connection go for a newcomer: it answers what it holds and ends.
  std::atomic<bool> given_away{false};
};

// Bytes of the peer wait in the socket.
bool has_bytes(tcp::socket& socket) {
  boost::system::error_code error;
  return socket.available(error) > 0 && !error;
}

// The table's look at a connection, without reading from it.
ConnectionTable::Probe probe_of(const std::shared_ptr<Connection>& connection) {
  const int fd = connection->stream.socket().native_handle();
  return [weak = std::weak_ptr<Connection>(connection), fd] {
    auto c = weak.lock();
    if (!c) return Peer::kGone;
    char byte = 0;
    // While the entry is in the table the connection holds its socket open.
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return Peer::kSending;
    if (n == 0) return Peer::kGone;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Peer::kQuiet : Peer::kGone;
  };
}

// Reads away what the peer still sends after a refusal, a little and briefly, until it
// closes.
awaitable<void> drain(beast::tcp_stream& stream) {
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  std::array<char, 4096> sink;
  std::size_t taken = 0;
  stream.expires_after(kDrainTime);
  while (taken < kDrainBytes) {
    auto [error, n] = co_await stream.async_read_some(asio::buffer(sink), kTuple);
    if (error) break;
    taken += n;
  }
}

// Writes an answer; the time allowed runs anew whenever the client takes some of it,
// so a client that is slow to read gets the whole answer, and one that reads nothing
// for `stall` is cut off.
awaitable<boost::system::error_code> write_answer(beast::tcp_stream& stream, Response& res,
                                                  std::chrono::milliseconds stall) {
  http::response_serializer<http::string_body> serializer(res);
  while (!serializer.is_done()) {
    stream.expires_after(stall);
    auto [error, written] = co_await http::async_write_some(stream, serializer, kTuple);
    if (error) co_return error;
  }
  co_return boost::system::error_code{};
}

// A request the connection cannot go on with, answered with `status` (a stalled head
// 408, one that came as its connection gave way 503 with Retry-After); then it closes.
awaitable<void> answer_and_close(beast::tcp_stream& stream, unsigned status, std::chrono::milliseconds io_time) {
  auto res = make_response(HttpAnswer{status, {}, false, false}, 11, false);
  stream.expires_after(io_time);
  auto [error, written] = co_await http::async_write(stream, res, kTuple);
  if (!error) co_await drain(stream);
}

// Reads a request head one read at a time, so that a connection given away while its
// head arrives learns it after every read. The closer sets `given_away` before its
// cancel, and a cancel that comes while a read's completion is already on its way hits
// nothing: a loop of reads inside async_read_header would then wait on until the
// request time, and the peer would get no answer.
awaitable<boost::system::error_code> read_head(Connection& connection, beast::flat_buffer& buffer,
                                               http::request_parser<http::string_body>& parser) {
  for (;;) {
    boost::system::error_code error;
    if (buffer.size() > 0) buffer.consume(parser.put(buffer.data(), error));
    if (parser.is_header_done()) co_return boost::system::error_code{};
    if (error && error != http::error::need_more) co_return error;
    if (connection.given_away) co_return asio::error::operation_aborted;
    auto [read_error, n] = co_await connection.stream.async_read_some(buffer.prepare(kHeadReadBytes), kTuple);
    if (read_error == asio::error::eof) {
      co_return parser.got_some() ? http::error::partial_message : http::error::end_of_stream;
    }
    if (read_error) co_return read_error;
    buffer.commit(n);
  }
}

ConnectionTable::Closer closer_of(const std::shared_ptr<Connection>& connection) {
  return [weak = std::weak_ptr<Connection>(connection), executor = connection->stream.get_executor()] {
    if (auto c = weak.lock()) c->given_away = true;
    asio::post(executor, [weak] {
      auto c = weak.lock();
      // Past its head the connection learns it from the table and answers itself.
      if (c && c->stage != Stage::kOther) c->stream.cancel();
    });
  };
}

awaitable<void> serve_connection(std::shared_ptr<Connection> connection, std::uint64_t id,
                                 std::shared_ptr<ConnectionTable> table, std::shared_ptr<McpState> state) {
  const auto settings = state->settings();
  const auto io_time = settings.request_io_time;
  // One small answer per request: sending it at once beats waiting to coalesce.
  auto& stream = connection->stream;
  auto executor = co_await asio::this_coro::executor;
  boost::system::error_code ignored_option;
  stream.socket().set_option(tcp::no_delay(true), ignored_option);
  beast::flat_buffer buffer;
  bool token_shown = false;
  for (;;) {
    connection->stage = Stage::kQuiet;
    if (buffer.size() == 0) {
      // The next request's first bytes are waited for without being taken, so that
      // the table's probe sees them until the head is under way. An idle connection is
      // closed after the request time.
      using namespace asio::experimental::awaitable_operators;
      asio::steady_timer idle(executor, io_time);
      auto woken = co_await (stream.socket().async_wait(tcp::socket::wait_read, kTuple) || idle.async_wait(kTuple));
      if (woken.index() == 1) break;
      if (connection->given_away) {
        // Given away as quiet just as its request came: that request is answered.
        if (has_bytes(stream.socket())) co_await answer_and_close(stream, 503, io_time);
        break;
      }
    }
    connection->stage = Stage::kHead;
    if (!table->head_begun(id)) {
      co_await answer_and_close(stream, 503, io_time);
      break;
    }
    http::request_parser<http::string_body> parser;
    parser.body_limit(kMaxBodyBytes);
    // Head and body share one deadline: a peer cannot keep a connection by sending slowly.
    stream.expires_after(io_time);
    auto header_error = co_await read_head(*connection, buffer, parser);
    if (connection->given_away) {
      // Its head did not come whole in time, and a newcomer needed the room.
      co_await answer_and_close(stream, 408, io_time);
      break;
    }
    connection->stage = Stage::kOther;
    if (header_error) {
      if (auto status = status_for_read_error(header_error)) {
        auto res = make_response(HttpAnswer{*status, {}, false, false}, 11, false);
        (void)co_await http::async_write(stream, res, kTuple);
      }
      break;
    }
    auto verdict = judge_head(parser.get(), *state);
    if (verdict.refused) {
      // Answered from the head alone; the body is never read, the connection ends.
      auto res = make_response(*verdict.refused, parser.get().version(), false);
      auto [write_error, written] = co_await http::async_write(stream, res, kTuple);
      if (!write_error) co_await drain(stream);
      break;
    }
    // An authenticated request under way: it no longer counts against accepting.
    if (!table->set_busy(id, true)) {
      co_await answer_and_close(stream, 503, io_time);
      break;
    }
    if (!token_shown) {
      token_shown = true;
      table->token_shown(id);
    }
    if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
      http::response<http::empty_body> proceed{http::status::continue_, parser.get().version()};
      auto [continue_error, continue_bytes] = co_await http::async_write(stream, proceed, kTuple);
      if (continue_error) break;
    }
    auto [body_error, body_bytes] = co_await http::async_read(stream, buffer, parser, kTuple);
    if (body_error) {
      if (auto status = status_for_read_error(body_error)) {
        auto res = make_response(HttpAnswer{*status, {}, false, false}, parser.get().version(), false);
        (void)co_await http::async_write(stream, res, kTuple);
      }
      break;
    }
    // A forwarded tool call may wait for minutes: only the reading is timed.
    stream.expires_never();
    Request req = parser.release();
    auto answer = co_await answer_request(req, stream.socket(), state);
    if (!answer) break;
    bool keep_alive = req.keep_alive();
    auto res = make_response(*answer, req.version(), keep_alive);
    auto write_error = co_await write_answer(stream, res, settings.answer_stall_time);
    if (write_error || !keep_alive) break;
    table->set_busy(id, false);
  }
  table->remove(id);
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
}

bool transient_accept_error(const boost::system::error_code& error) {
  return error == asio::error::connection_aborted || error == asio::error::no_descriptors ||
         error == asio::error::no_buffer_space || error == asio::error::no_memory ||
         error == boost::system::errc::too_many_files_open_in_system;
}

// The completion of a spawned task: logs what it threw as "{prefix}{what}".
auto log_task_failure(std::string_view prefix) {
  return [prefix](std::exception_ptr failure) {
    if (!failure) return;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      log_error(fmt::format("{}{}", prefix, e.what()));
    } catch (...) {
      log_error(fmt::format("{}unknown error", prefix));
    }
  };
}

// Looks for room whenever a connection may have turned idle or stalled while newcomers
// wait; woken early by `kick` (a cancel of its timer) when a newcomer joins the line or
// the table finds a sooner time to look.
awaitable<void> keep_room(std::shared_ptr<ConnectionTable> table, std::shared_ptr<asio::steady_timer> timer) {
  for (;;) {
    auto next = table->make_room();
    if (next) {
      timer->expires_at(std::max(*next, std::chrono::steady_clock::now() + kRoomRecheck));
    } else {
      timer->expires_at(asio::steady_timer::time_point::max());
    }
    (void)co_await timer->async_wait(kTuple);
  }
}

// Starts serving a connection the table has room for.
ConnectionTable::Start starter_of(std::shared_ptr<Connection> connection, std::shared_ptr<ConnectionTable> table,
                                  std::shared_ptr<McpState> state);

awaitable<void> serve_local_server(tcp::acceptor acceptor, std::shared_ptr<McpState> state) {
  auto keeper = asio::make_strand(acceptor.get_executor());
  auto room_timer = std::make_shared<asio::steady_timer>(keeper);
  auto kick = [keeper, room_timer] { asio::post(keeper, [room_timer] { room_timer->cancel(); }); };
  auto table = std::make_shared<ConnectionTable>(std::chrono::steady_clock::now, kick);
  state->watch_connections(table);
  asio::co_spawn(keeper, keep_room(table, room_timer), log_task_failure("[mcp] connection keeper failed: "));
  for (;;) {
    if (table->waiting() >= state->settings().connections.max_waiting) {
      // The line is full: the system's listen queue holds the next ones meanwhile.
      asio::steady_timer pause(acceptor.get_executor(), kAcceptRetryDelay);
      (void)co_await pause.async_wait(kTuple);
      continue;
    }
    auto [error, socket] = co_await acceptor.async_accept(asio::make_strand(acceptor.get_executor()), kTuple);
    if (error == asio::error::operation_aborted) co_return;
    if (error) {
      if (!transient_accept_error(error)) {
        log_error(fmt::format("local mcp server stopped: {}", error.message()));
        co_return;
      }
      asio::steady_timer pause(acceptor.get_executor(), kAcceptRetryDelay);
      (void)co_await pause.async_wait(kTuple);
      continue;
    }
    auto connection = std::make_shared<Connection>(std::move(socket));
    auto closer = closer_of(connection);
    auto probe = probe_of(connection);
    (void)table->admit(std::move(closer), std::move(probe), starter_of(std::move(connection), table, state),
                       state->settings().connections);
    if (table->waiting() > 0) kick();
  }
}

ConnectionTable::Start starter_of(std::shared_ptr<Connection> connection, std::shared_ptr<ConnectionTable> table,
                                  std::shared_ptr<McpState> state) {
  // Holds the connection while it waits in line; the weak table keeps no cycle.
  return [connection = std::move(connection), weak_table = std::weak_ptr<ConnectionTable>(table),
          state = std::move(state)](std::uint64_t id) mutable {
    auto table = weak_table.lock();
    if (!table) return;
    auto executor = connection->stream.get_executor();
    asio::co_spawn(executor, serve_connection(std::move(connection), id, std::move(table), std::move(state)),
                   log_task_failure("[mcp] connection task failed: "));
  };
}

}  // namespace

base::Result<std::uint16_t, ListenError> start_local_server(asio::io_context& io, std::shared_ptr<McpState> state,
                                                            std::uint16_t port) {
  boost::system::error_code error;
  tcp::acceptor acceptor(io);
  tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  if (acceptor.open(endpoint.protocol(), error) || acceptor.bind(endpoint, error) ||
      acceptor.listen(asio::socket_base::max_listen_connections, error)) {
    return base::Err(ListenError{ListenError::Step::Bind, error.message()});
  }
  auto local = acceptor.local_endpoint(error);
  if (error) {
    acceptor.close(error);
    return base::Err(ListenError{ListenError::Step::Address, error.message()});
  }
  asio::co_spawn(io, serve_local_server(std::move(acceptor), std::move(state)),
                 log_task_failure("local mcp server stopped: "));
  return local.port();
}

}  // namespace commands::mcp

#include "commands/agent_runs/line_events.h"

#include <memory>

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/json/json_writer.h"
#include "base/text/utf8.h"

namespace commands::agent_runs {

using nlohmann::ordered_json;

namespace {

ordered_json typed_line(std::string_view type, std::string_view text) {
  ordered_json event;
  event["type"] = type;
  event["line"] = text;
  return event;
}

}  // namespace

ordered_json CliEvent::line(std::string_view text) { return typed_line("line", text); }
ordered_json CliEvent::stderr_line(std::string_view text) { return typed_line("stderr", text); }

ordered_json CliEvent::exit(std::optional<int> code) {
  ordered_json event;
  event["type"] = "exit";
  event["code"] = code ? ordered_json(*code) : ordered_json(nullptr);
  return event;
}

ordered_json CliEvent::error(std::string_view message) {
  ordered_json event;
  event["type"] = "error";
  event["message"] = message;
  return event;
}

ordered_json CliEvent::dropped(std::string_view stream, std::size_t bytes) {
  ordered_json event;
  event["type"] = "dropped";
  event["stream"] = stream;
  event["bytes"] = bytes;
  return event;
}

ChannelRoom channel_room(const framework::Channel& channel) {
  return ChannelRoom{[channel] { return channel.has_room(); },
                     [channel](std::function<void()> resume) { channel.when_room(std::move(resume)); }};
}

namespace {

// Resumes once the channel has room again, on this coroutine's executor.
boost::asio::awaitable<void> wait_for_room(const ChannelRoom& room) {
  auto executor = co_await boost::asio::this_coro::executor;
  co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
      [&room, executor](auto handler) {
        auto held = std::make_shared<decltype(handler)>(std::move(handler));
        room.when_room([held, executor] { boost::asio::post(executor, std::move(*held)); });
      },
      boost::asio::use_awaitable);
}

}  // namespace

boost::asio::awaitable<bool> pump_stream_lines(platform::ChildProcess::Pipe& pipe, OutputStream which,
                                               const EventSink& events, const ChannelRoom& room,
                                               std::size_t max_line_bytes) {
  if (!pipe.is_open()) co_return true;
  platform::LineReader reader(pipe, max_line_bytes);
  bool ended = true;
  for (;;) {
    if (room.has_room && room.when_room && !room.has_room()) co_await wait_for_room(room);
    auto line = co_await reader.next();
    const std::string_view type = which == OutputStream::kStdout ? "line" : "stderr";
    ordered_json event;
    if (line.kind == platform::LineRead::Kind::kDropped) {
      event = CliEvent::dropped(type, line.dropped);
    } else if (line.kind == platform::LineRead::Kind::kLine) {
      // A stray byte that is not UTF-8 must not end the reader: the child would die of a
      // broken pipe at its next write. It becomes U+FFFD and the output goes on.
      const auto text = base::text::lossy_utf8(line.text);
      // The bound holds for the event, not only the bytes read: a control byte weighs
      // six once escaped, so a line of them within the bound could make an event six
      // times its size.
      if (base::json::json_escaped_size(text) > max_line_bytes) {
        event = CliEvent::dropped(type, line.text.size());
      } else {
        event = which == OutputStream::kStdout ? CliEvent::line(text) : CliEvent::stderr_line(text);
      }
    } else {
      break;
    }
    if (!events(event)) {
      ended = false;
      break;
    }
  }
  boost::system::error_code ignored;
  pipe.close(ignored);
  co_return ended;
}

std::optional<int> reported_exit_code(const platform::ExitStatus& status, bool stopped_by_us) {
  if (stopped_by_us) return std::nullopt;
  if (status.code) return status.code;
  if (status.signal) return 128 + *status.signal;
  return std::nullopt;
}

}  // namespace commands::agent_runs

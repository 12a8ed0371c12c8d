/*
 * Turns the output of a child process into JSON events, each told apart by its "type". A coroutine
 * reads one pipe line by line and hands every line to the receiver before it reads the next, so a
 * stream keeps its order. The way the process ended is reduced separately to an optional number,
 * in the form the exit event takes.
 */
#include "commands/ai/line_events.h"

#include "base/text/utf8.h"
#include "platform/processes/line_reader.h"

namespace commands::ai {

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

boost::asio::awaitable<bool> pump_stream_lines(platform::ChildProcess::Pipe& pipe, OutputStream which,
                                               const EventSink& events) {
  if (!pipe.is_open()) co_return true;
  platform::LineReader reader(pipe);
  bool ended = true;
  for (;;) {
    auto line = co_await reader.next();
    // Invalid UTF-8 ends the pump just as the end of the stream does, and the result is still
    // true.
    if (line.kind != platform::LineRead::Kind::kLine || !base::text::is_valid_utf8(line.text)) break;
    auto event = which == OutputStream::kStdout ? CliEvent::line(line.text) : CliEvent::stderr_line(line.text);
    // Only a receiver that declines an event makes the result false.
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
  // The shell's convention: a process ended by signal 9 reports 137.
  if (status.signal) return 128 + *status.signal;
  return std::nullopt;
}

}  // namespace commands::ai

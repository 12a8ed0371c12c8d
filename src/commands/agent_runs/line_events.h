// The events of a harness program's run on a callback channel ("line", "stderr",
// "exit", "error"), shared by the one-shot runs and the agent sessions, and the reader
// that turns one output stream into line events.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "framework/core/channel.h"
#include "platform/processes/child_process.h"
#include "platform/processes/line_reader.h"

namespace commands::agent_runs {

// Sends one event; false when the channel refuses it (the page has gone).
using EventSink = std::function<bool(const nlohmann::ordered_json& event)>;

struct CliEvent {
  static nlohmann::ordered_json line(std::string_view text);
  static nlohmann::ordered_json stderr_line(std::string_view text);
  // Null when the run was stopped by us or its end could not be observed.
  static nlohmann::ordered_json exit(std::optional<int> code);
  static nlohmann::ordered_json error(std::string_view message);
  // A line longer than the reader's bound was thrown away: "stream" is the type its
  // line event would have had ("line" or "stderr"), "bytes" its length.
  static nlohmann::ordered_json dropped(std::string_view stream, std::size_t bytes);
};

// The back-pressure of the channel the events go to: whether it takes more now, and a
// call-back for when it does (called once, at once when there is room, on any thread).
// Empty functions: the channel never holds the reader back.
struct ChannelRoom {
  std::function<bool()> has_room;
  std::function<void(std::function<void()> resume)> when_room;
};

// The room of a channel to the page.
ChannelRoom channel_room(const framework::Channel& channel);

// Which stream a reader forwards.
enum class OutputStream { kStdout, kStderr };

// Sends every line of the stream as a line (or stderr) event until the stream ends,
// bytes that are not UTF-8 replaced by U+FFFD. A line longer than `max_line_bytes`, or
// whose text once escaped in its event would be, is dropped and a "dropped" event says
// so; the lines after it go on. True when it ended (end, read error),
// false when the channel refused a line. While the channel has no room the stream is
// not read, so a child that writes faster than the page takes waits on its full pipe.
// A reader that stops early closes its end, so the child
// gets EPIPE instead of blocking on a full pipe.
boost::asio::awaitable<bool> pump_stream_lines(platform::ChildProcess::Pipe& pipe, OutputStream which,
                                               const EventSink& events, const ChannelRoom& room = {},
                                               std::size_t max_line_bytes = platform::kMaxLineBytes);

// The code a run reports: the exit status, 128 + N for a signal we did not send,
// none when we stopped it ourselves.
std::optional<int> reported_exit_code(const platform::ExitStatus& status, bool stopped_by_us);

}  // namespace commands::agent_runs

// Long output lines: delivered whole as one event up to the reader's bound, so that a
// stream-JSON message of several MiB still parses; past the bound one "dropped" event
// stands in for that line alone and the lines after it go on.
#include <fcntl.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>

#include "platform/processes/line_reader.h"
#include "session_fixture.h"

namespace commands::agent {
namespace {

using namespace testing_sessions;
using LongLines = SessionFixture;

TEST_F(LongLines, ATwoMebibyteLineOfAnAgentArrivesAsOneEvent) {
  constexpr std::size_t kLineBytes = 2u << 20;
  Events events;
  ASSERT_TRUE(start(spawn("long"), events).ok());
  sessions_->find("long")->input.push("long " + std::to_string(kLineBytes));
  ASSERT_TRUE(events.wait_for(line("after"), 30s));
  std::vector<ordered_json> lines;
  for (const auto& e : events.all()) {
    if (e["type"] == "line") lines.push_back(e);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0] == line(std::string(kLineBytes, 'x')));
  // A stream-JSON message of that size survives the trip: the event's text parses.
  auto message = "{\"type\":\"assistant\",\"text\":\"" + std::string(kLineBytes, 'y') + "\"}";
  EXPECT_TRUE(nlohmann::json::accept(ai::CliEvent::line(message)["line"].get<std::string>()));
  stop_agent(*sessions_, "long");
  EXPECT_TRUE(events.wait_for(exit_with(std::nullopt)));
}

// The reader against a small bound, so the cases stay small: the limit itself passes,
// one byte more is dropped and reported with its length, wherever its end falls.
struct Read {
  std::vector<ordered_json> events;
  bool ended = false;
};

Read read_with_bound(const std::string& bytes, std::size_t bound) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  std::thread writer([&, fd = fds[1]] {
    std::size_t written = 0;
    while (written < bytes.size()) {
      auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  asio::io_context io;
  platform::ChildProcess::Pipe pipe(io, fds[0]);
  Read out;
  EventSink sink = [&](const ordered_json& e) {
    out.events.push_back(e);
    return true;
  };
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    out.ended = co_await ai::pump_stream_lines(pipe, ai::OutputStream::kStderr, sink, {}, bound);
  }, asio::detached);
  io.run();
  writer.join();
  return out;
}

TEST(LongLineBound, OnlyTheLinePastTheBoundIsDroppedAndAnEventSaysSo) {
  constexpr std::size_t kBound = 100 * 1024;  // above the read buffer, so a line spans reads
  const std::string at_bound(kBound, 'a');
  const std::string past(kBound + 1, 'b');
  const std::string far_past(5 * kBound, 'c');
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<ordered_json> events;
  };
  auto err = [](const std::string& text) { return ai::CliEvent::stderr_line(text); };
  auto dropped = [](std::size_t n) { return ai::CliEvent::dropped("stderr", n); };
  const Case cases[] = {
      {"at the bound", at_bound + "\nnext\n", {err(at_bound), err("next")}},
      {"at the bound with CRLF", at_bound + "\r\nnext\n", {err(at_bound), err("next")}},
      {"one past", "first\n" + past + "\nnext\n", {err("first"), dropped(kBound + 1), err("next")}},
      {"far past", far_past + "\nnext\n", {dropped(5 * kBound), err("next")}},
      {"far past at the end", "first\n" + far_past, {err("first"), dropped(5 * kBound)}},
      {"two in a row", past + "\n" + far_past + "\nlast", {dropped(kBound + 1), dropped(5 * kBound), err("last")}},
  };
  for (const auto& c : cases) {
    const Read out = read_with_bound(c.bytes, kBound);
    EXPECT_TRUE(out.ended) << c.name;
    EXPECT_TRUE(out.events == c.events) << c.name << ": " << ordered_json(out.events).dump().substr(0, 300);
  }
  EXPECT_EQ(ai::CliEvent::dropped("line", 7).dump(), R"({"type":"dropped","stream":"line","bytes":7})");
  EXPECT_GE(platform::kMaxLineBytes, 64u << 20);
}

}  // namespace
}  // namespace commands::agent

// The line reader against a small bound, so the cases stay small: the limit itself
// passes, one byte more is dropped and reported with its length, wherever its end falls.
#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "commands/agent_runs/line_events.h"
#include "platform/processes/line_reader.h"

namespace commands::agent_runs {
namespace {

namespace asio = boost::asio;
using nlohmann::ordered_json;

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
    out.ended = co_await pump_stream_lines(pipe, OutputStream::kStderr, sink, {}, bound);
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
  auto err = [](const std::string& text) { return CliEvent::stderr_line(text); };
  auto dropped = [](std::size_t n) { return CliEvent::dropped("stderr", n); };
  const Case cases[] = {
      {"at the bound", at_bound + "\nnext\n", {err(at_bound), err("next")}},
      {"at the bound with CRLF", at_bound + "\r\nnext\n", {err(at_bound), err("next")}},
      {"one past", "first\n" + past + "\nnext\n", {err("first"), dropped(kBound + 1), err("next")}},
      {"far past", far_past + "\nnext\n", {dropped(5 * kBound), err("next")}},
      {"far past at the end", "first\n" + far_past, {err("first"), dropped(5 * kBound)}},
      {"two in a row", past + "\n" + far_past + "\nlast", {dropped(kBound + 1), dropped(5 * kBound), err("last")}},
      // Within the bound as read, past it once escaped: a sixth of the bound in control
      // bytes weighs six times as much in its event.
      {"control bytes escaped past the bound", std::string(kBound / 6 + 1, '\x01') + "\nnext\n",
       {dropped(kBound / 6 + 1), err("next")}},
      {"control bytes escaped within the bound", std::string(kBound / 6, '\x01') + "\n",
       {err(std::string(kBound / 6, '\x01'))}},
      {"quotes escaped past the bound", std::string(kBound / 2 + 1, '"') + "\n", {dropped(kBound / 2 + 1)}},
  };
  for (const auto& c : cases) {
    const Read out = read_with_bound(c.bytes, kBound);
    EXPECT_TRUE(out.ended) << c.name;
    EXPECT_TRUE(out.events == c.events) << c.name << ": " << ordered_json(out.events).dump().substr(0, 300);
  }
  EXPECT_EQ(CliEvent::dropped("line", 7).dump(), R"({"type":"dropped","stream":"line","bytes":7})");
  EXPECT_GE(platform::kMaxLineBytes, 64u << 20);
}

}  // namespace
}  // namespace commands::agent_runs

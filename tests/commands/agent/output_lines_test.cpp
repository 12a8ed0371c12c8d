// One output stream turned into line events, through a pipe: long lines whole, bytes
// that are not UTF-8 replaced, and a full channel holding the writer back instead of the
// events piling up.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "commands/ai/line_events.h"
#include "platform/processes/line_reader.h"

namespace commands::ai {
namespace {

namespace asio = boost::asio;
using nlohmann::ordered_json;
using namespace std::chrono_literals;

// Writes `bytes` into a pipe from a thread of its own, then closes it.
class PipeWriter {
 public:
  explicit PipeWriter(std::string bytes) : bytes_(std::move(bytes)) {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read_end_ = fds[0];
    write_end_ = fds[1];
    thread_ = std::thread([this] {
      while (written_ < bytes_.size()) {
        auto n = ::write(write_end_, bytes_.data() + written_, bytes_.size() - written_);
        if (n <= 0) break;
        written_ += static_cast<std::size_t>(n);
      }
      ::close(write_end_);
    });
  }
  ~PipeWriter() { thread_.join(); }
  int take_read_end() { return std::exchange(read_end_, -1); }
  std::size_t written() const { return written_; }

 private:
  std::string bytes_;
  int read_end_ = -1;
  int write_end_ = -1;
  std::atomic<std::size_t> written_{0};
  std::thread thread_;
};

struct Pumped {
  std::vector<std::string> lines;
  bool ended = false;
};

Pumped pump(std::string bytes, const ChannelRoom& room = {}) {
  asio::io_context io;
  PipeWriter writer(std::move(bytes));
  platform::ChildProcess::Pipe pipe(io, writer.take_read_end());
  Pumped out;
  EventSink sink = [&](const ordered_json& event) {
    out.lines.push_back(event["line"].get<std::string>());
    return true;
  };
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    out.ended = co_await pump_stream_lines(pipe, OutputStream::kStdout, sink, room);
  }, asio::detached);
  io.run();
  return out;
}

// A 3 MiB line of 2-, 3- and 4-byte characters, shifted by up to three ASCII bytes:
// it arrives as one event, every character intact, and the next line after it.
TEST(OutputLines, LongLinesArriveWhole) {
  constexpr std::size_t kLineBytes = 3u << 20;
  for (std::string character : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
    for (std::size_t shift = 0; shift < 4; ++shift) {
      std::string line(shift, 'a');
      while (line.size() < kLineBytes) line += character;
      const Pumped out = pump(line + "\nafter\n");
      SCOPED_TRACE(testing::Message() << character.size() << "-byte characters, shift " << shift);
      ASSERT_TRUE(out.ended);
      ASSERT_EQ(out.lines.size(), 2u);
      EXPECT_TRUE(out.lines[0] == line) << "the line did not arrive whole";
      EXPECT_EQ(out.lines[1], "after");
    }
  }
}

TEST(OutputLines, BytesThatAreNoUtf8BecomeReplacementCharactersAndTheStreamGoesOn) {
  const Pumped out = pump("ok\nbad \xFF byte\n\xC3\n\xE2\x82 cut\nlater\n");
  ASSERT_TRUE(out.ended);
  EXPECT_EQ(out.lines, (std::vector<std::string>{"ok", "bad \xEF\xBF\xBD byte", "\xEF\xBF\xBD",
                                                 "\xEF\xBF\xBD cut", "later"}));
}

// While the channel has no room nothing is read: the writer stops on its full pipe.
// Room again lets everything through, in order.
TEST(OutputLines, AFullChannelPausesTheReaderUntilItHasRoom) {
  std::string input;
  for (int i = 0; input.size() < (4u << 20); ++i) input += "line " + std::to_string(i) + "\n";
  const auto expected_lines = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n'));

  asio::io_context io;
  PipeWriter writer(input);
  platform::ChildProcess::Pipe pipe(io, writer.take_read_end());
  std::atomic<bool> room{true};
  std::mutex mutex;
  std::function<void()> waiting;
  ChannelRoom channel{[&] { return room.load(); }, [&](std::function<void()> resume) {
                        std::lock_guard lock(mutex);
                        if (room) return resume();
                        waiting = std::move(resume);
                      }};
  std::atomic<std::size_t> received{0};
  std::vector<std::string> lines;
  EventSink sink = [&](const ordered_json& event) {
    lines.push_back(event["line"].get<std::string>());
    if (++received == 10) room = false;
    return true;
  };
  bool ended = false;
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    ended = co_await pump_stream_lines(pipe, OutputStream::kStdout, sink, channel);
  }, asio::detached);
  std::thread loop([&] { io.run(); });

  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(received.load(), 10u);
  EXPECT_LT(writer.written(), input.size()) << "the writer was not held back";
  {
    std::lock_guard lock(mutex);
    room = true;
    ASSERT_TRUE(waiting);
    auto resume = std::exchange(waiting, nullptr);
    resume();
  }
  loop.join();
  EXPECT_TRUE(ended);
  ASSERT_EQ(lines.size(), expected_lines);
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_EQ(lines.back(), "line " + std::to_string(expected_lines - 1));
}

}  // namespace
}  // namespace commands::ai

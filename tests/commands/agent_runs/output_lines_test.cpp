// One output stream turned into line events, through a pipe: long lines whole, bytes
// that are not UTF-8 replaced, and a full channel holding the writer back instead of the
// events piling up.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// Writes `bytes` into a pipe without blocking, so that it can tell when the pipe is
// full: it then says so and waits for room.
class StallingWriter {
 public:
  explicit StallingWriter(std::string bytes) : bytes_(std::move(bytes)) {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read_end_ = fds[0];
    write_end_ = fds[1];
    ::fcntl(write_end_, F_SETFL, ::fcntl(write_end_, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { run(); });
  }
  ~StallingWriter() { thread_.join(); }
  int take_read_end() { return std::exchange(read_end_, -1); }
  std::size_t written() const { return written_; }
  // Waits until the writer waits for room in a full pipe.
  bool wait_until_stalled(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return stalled_; });
  }

 private:
  void stalled(bool now) {
    {
      std::lock_guard lock(mutex_);
      stalled_ = now;
    }
    changed_.notify_all();
  }

  void run() {
    // A reader gone early (a failed test) must end this thread, not the process.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    while (written_ < bytes_.size()) {
      auto n = ::write(write_end_, bytes_.data() + written_, bytes_.size() - written_);
      if (n > 0) {
        written_ += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        stalled(true);
        pollfd room{write_end_, POLLOUT, 0};
        ::poll(&room, 1, -1);
        stalled(false);
      } else if (!(n < 0 && errno == EINTR)) {
        break;
      }
    }
    ::close(write_end_);
  }

  std::string bytes_;
  int read_end_ = -1;
  int write_end_ = -1;
  std::atomic<std::size_t> written_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stalled_ = false;
  std::thread thread_;
};

// A channel whose room the test takes away and gives back; the reader's request to be
// called back is what the test waits on.
class GatedRoom {
 public:
  ChannelRoom room() {
    return {[this] { return open_.load(); }, [this](std::function<void()> resume) {
              std::unique_lock lock(mutex_);
              if (open_) {
                lock.unlock();
                return resume();
              }
              waiting_ = std::move(resume);
              asked_.notify_all();
            }};
  }
  void close() { open_ = false; }
  bool wait_for_reader(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return asked_.wait_for(lock, limit, [&] { return static_cast<bool>(waiting_); });
  }
  // Room again; false when the reader had not asked for it.
  bool open() {
    std::function<void()> resume;
    {
      std::lock_guard lock(mutex_);
      open_ = true;
      resume = std::exchange(waiting_, nullptr);
    }
    if (!resume) return false;
    resume();
    return true;
  }

 private:
  std::atomic<bool> open_{true};
  std::mutex mutex_;
  std::condition_variable asked_;
  std::function<void()> waiting_;
};

// While the channel has no room nothing is read: the writer stalls on its full pipe
// and no further line arrives. Room again lets everything through, in order.
TEST(OutputLines, AFullChannelPausesTheReaderUntilItHasRoom) {
  constexpr auto kLimit = std::chrono::seconds(60);
  std::string input;
  for (int i = 0; input.size() < (4u << 20); ++i) input += "line " + std::to_string(i) + "\n";
  const auto expected_lines = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n'));

  asio::io_context io;
  StallingWriter writer(input);
  platform::ChildProcess::Pipe pipe(io, writer.take_read_end());
  GatedRoom gate;
  const ChannelRoom channel = gate.room();
  std::atomic<std::size_t> received{0};
  std::vector<std::string> lines;
  EventSink sink = [&](const ordered_json& event) {
    lines.push_back(event["line"].get<std::string>());
    if (++received == 10) gate.close();
    return true;
  };
  bool ended = false;
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    ended = co_await pump_stream_lines(pipe, OutputStream::kStdout, sink, channel);
  }, asio::detached);
  std::thread loop([&] { io.run(); });
  // Whatever fails below, the reader gets its room back and the loop its end.
  struct Finish {
    GatedRoom& gate;
    std::thread& loop;
    ~Finish() {
      gate.open();
      if (loop.joinable()) loop.join();
    }
  } finish{gate, loop};

  ASSERT_TRUE(gate.wait_for_reader(kLimit)) << "the reader never asked for room";
  ASSERT_TRUE(writer.wait_until_stalled(kLimit)) << "the writer was not held back";
  EXPECT_EQ(received.load(), 10u);
  EXPECT_LT(writer.written(), input.size());
  ASSERT_TRUE(gate.open());
  loop.join();
  EXPECT_TRUE(ended);
  ASSERT_EQ(lines.size(), expected_lines);
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_EQ(lines.back(), "line " + std::to_string(expected_lines - 1));
}

}  // namespace
}  // namespace commands::agent_runs

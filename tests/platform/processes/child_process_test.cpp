// The child-process layer against real children (sh and python3): what a child
// starts with, group kills, reaping, captured runs with their time limit, and the
// line reader.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include "platform/processes/child_process.h"
#include "platform/processes/line_reader.h"
#include "platform/processes/run_captured.h"
#include "support/eventually.h"
#include "support/remove_folder.h"

namespace platform {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Runs one coroutine to its end on a private io_context.
template <typename T>
T run(asio::io_context& io, asio::awaitable<T> awaitable) {
  std::optional<T> out;
  asio::co_spawn(
      io, [&]() -> asio::awaitable<void> { out.emplace(co_await std::move(awaitable)); }, asio::detached);
  io.restart();
  io.run();
  return std::move(*out);
}

SpawnOptions shell(std::string script) {
  SpawnOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", std::move(script)};
  options.env.set("PATH", "/usr/bin:/bin");
  return options;
}

CapturedRun captured(SpawnOptions options, CaptureOptions capture = {}) {
  asio::io_context io;
  auto result = run(io, run_captured(std::move(options), std::make_shared<ProcessGroups>(), capture));
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
  return result.ok() ? *result : CapturedRun{};
}

// A zombie still answers kill(pid, 0): look at /proc instead.
// The child can be reaped between the open and the read, and the read then fails
// with ESRCH: read with plain calls so that a failure means gone.
bool process_gone(pid_t pid) {
  int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char buffer[1024];
  ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0) return true;
  std::string text(buffer, static_cast<size_t>(got));
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

using test_support::eventually;

TEST(ChildProcess, StartsWithOnlyTheGivenEnvironmentFoldersAndStreams) {
  // A descriptor of ours without close-on-exec must still not reach the child.
  int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  auto dir = std::filesystem::temp_directory_path() / ("child-cwd-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);

  auto options = shell(
      "echo env=$(env | grep -v '^PWD=' | grep -v '^SHLVL=' | grep -v '^_=' | sort | tr '\\n' ' ');"
      "echo cwd=$(pwd);"
      "test -e /proc/$$/fd/" + std::to_string(leaked) + " && echo leaked=yes || echo leaked=no;"
      "echo group=$(cut -d' ' -f5 /proc/$$/stat) pid=$$;"
      "grep -E '^Sig(Blk|Ign)' /proc/$$/status | tr -s '\\t' ' '");
  options.env.set("ONLY_THIS", "1");
  options.cwd = dir;

  // Our own SIGPIPE is ignored and SIGUSR1 blocked; neither may reach the child.
  auto previous = ::signal(SIGPIPE, SIG_IGN);
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  auto run = captured(options);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::signal(SIGPIPE, previous);
  ::close(leaked);

  EXPECT_EQ(run.status.code, 0);
  EXPECT_NE(run.out.find("env=ONLY_THIS=1 PATH=/usr/bin:/bin\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("cwd=" + dir.string() + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("leaked=no"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("SigBlk: 0000000000000000"), std::string::npos) << run.out;
  // glibc keeps two real-time signals of its own; SIGPIPE must be back at its default.
  auto ignored = std::stoull(run.out.substr(run.out.find("SigIgn: ") + 8, 16), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << run.out;
  // The child leads a group of its own.
  auto group = run.out.substr(run.out.find("group=") + 6);
  auto pid = run.out.substr(run.out.find("pid=") + 4);
  EXPECT_EQ(group.substr(0, group.find(' ')), pid.substr(0, pid.find('\n'))) << run.out;
  test_support::remove_folder(dir);
}

TEST(ChildProcess, SpawnFailuresAreErrors) {
  asio::io_context io;
  SpawnOptions missing;
  missing.program = "/nonexistent/program";
  auto child = ChildProcess::spawn(io.get_executor(), missing, nullptr);
  ASSERT_FALSE(child.ok());
  EXPECT_EQ(child.error(), "No such file or directory");

  auto bad_cwd = shell("true");
  bad_cwd.cwd = "/nonexistent/folder";
  EXPECT_FALSE(ChildProcess::spawn(io.get_executor(), bad_cwd, nullptr).ok());
}

TEST(ChildProcess, KillGroupEndsGrandchildrenAndNothingIsSignalledAfterTheReap) {
  asio::io_context io;
  auto groups = std::make_shared<ProcessGroups>();
  auto options = shell("sleep 100 & echo $!; wait");
  options.out = Stdio::kPipe;
  auto child = ChildProcess::spawn(io.get_executor(), options, groups);
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_EQ(groups->size(), 1u);

  LineReader lines((*child)->stdout_pipe());
  auto first = run(io, lines.next());
  ASSERT_EQ(first.kind, LineRead::Kind::kLine);
  pid_t grandchild = std::stoi(first.text);

  EXPECT_TRUE((*child)->kill_group());
  auto status = run(io, (*child)->wait());
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status->signal, SIGKILL);
  EXPECT_FALSE(status->code);
  EXPECT_EQ(groups->size(), 0u) << "the group is forgotten at the reap";
  EXPECT_TRUE(eventually([&] { return process_gone(grandchild); }));
  EXPECT_TRUE((*child)->reaped());
  EXPECT_FALSE((*child)->kill_group());
  // A second wait answers the same.
  auto again = run(io, (*child)->wait());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->signal, SIGKILL);
}

TEST(ChildProcess, ADroppedHandleReapsTheChildWhenItEnds) {
  asio::io_context io;
  auto groups = std::make_shared<ProcessGroups>();
  pid_t pid = 0;
  {
    auto child = ChildProcess::spawn(io.get_executor(), shell("sleep 0.2"), groups);
    ASSERT_TRUE(child.ok());
    pid = (*child)->pid();
  }
  EXPECT_FALSE(process_gone(pid)) << "dropping the handle does not kill";
  EXPECT_TRUE(eventually([&] { return process_gone(pid) && groups->size() == 0; }));
}

TEST(RunCaptured, ReadsBothOutputsAtOnce) {
  // Each stream carries more than a pipe holds; stderr first, while stdout is still open.
  SpawnOptions options;
  options.program = "/usr/bin/python3";
  options.args = {"-c",
                  "import sys\n"
                  "sys.stderr.write('e' * 300000); sys.stderr.flush()\n"
                  "sys.stdout.write('o' * 300000); sys.exit(3)\n"};
  auto run = captured(options);
  EXPECT_EQ(run.status.code, 3);
  EXPECT_EQ(run.out, std::string(300000, 'o'));
  EXPECT_EQ(run.err, std::string(300000, 'e'));

  CaptureOptions capped;
  capped.max_bytes = 1000;
  auto small = captured(options, capped);
  EXPECT_EQ(small.out.size(), 1000u);
  EXPECT_EQ(small.status.code, 3);
}

TEST(RunCaptured, TimeOutKillsTheGroupOrLeavesTheChildToABackgroundReap) {
  // The child needs a moment to start its own child and write the mark; the limit is
  // far beyond that, and far below the sleep it cuts short.
  constexpr auto kSetupAllowance = std::chrono::seconds(3);
  asio::io_context io;
  auto groups = std::make_shared<ProcessGroups>();
  auto options = shell("sleep 1000 & echo $! > \"$MARK\"; wait");
  const auto dir = std::filesystem::temp_directory_path() / ("capture-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto mark = dir / "mark";
  options.env.set("MARK", mark.string());
  CaptureOptions capture;
  capture.timeout = kSetupAllowance;
  auto start = std::chrono::steady_clock::now();
  auto result = run(io, run_captured(options, groups, capture));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, CaptureError::Kind::kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120)) << "waited for the sleep";
  EXPECT_EQ(groups->size(), 0u);
  std::ifstream in(mark);
  pid_t grandchild = 0;
  in >> grandchild;
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(eventually([&] { return process_gone(grandchild); }));

  // Left running: the child waits on a pipe only the test opens, so it is surely still
  // there when the time-out answers.
  const auto gate = dir / "gate";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  auto waiting = shell("read line < \"$GATE\"");
  waiting.env.set("GATE", gate.string());
  capture.timeout = 300ms;
  capture.on_timeout = OnTimeout::kLeaveRunning;
  auto left = run(io, run_captured(waiting, groups, capture));
  ASSERT_FALSE(left.ok());
  EXPECT_EQ(left.error().kind, CaptureError::Kind::kTimedOut);
  EXPECT_EQ(groups->size(), 1u) << "still running, still registered";
  // Opening the write end waits for the child's read end; closing it ends the child.
  const int release = ::open(gate.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(release, 0);
  ::close(release);
  EXPECT_TRUE(eventually([&] { return groups->size() == 0; }));
  test_support::remove_folder(dir);
}

TEST(RunCaptured, AMissingProgramIsASpawnError) {
  asio::io_context io;
  SpawnOptions options;
  options.program = "/nonexistent/program";
  auto result = run(io, run_captured(options, nullptr));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, CaptureError::Kind::kSpawn);
}

TEST(LineReader, SplitsLinesDropsCarriageReturnsAndDropsLinesPastTheBound) {
  constexpr std::size_t kBound = 1u << 20;  // the program's bound is 64 MiB; the rule is the same
  asio::io_context io;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string big(kBound + 10, 'x');
  std::string input = "one\r\ntwo\n\n\rthree\r\n" + big + "\n" + std::string(kBound, 'y') + "\nlast";
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < input.size()) {
      auto n = ::write(fds[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  asio::posix::stream_descriptor stream(io, fds[0]);
  LineReader reader(stream, kBound);
  std::vector<std::string> lines;
  for (;;) {
    auto line = run(io, reader.next());
    if (line.kind == LineRead::Kind::kDropped) {
      lines.push_back("dropped " + std::to_string(line.dropped));
      continue;
    }
    if (line.kind != LineRead::Kind::kLine) {
      EXPECT_EQ(line.kind, LineRead::Kind::kEnd);
      break;
    }
    lines.push_back(line.text);
  }
  writer.join();
  // Sizes stand in for the long lines, which are too big to show on a failure.
  std::vector<std::string> shown;
  for (const auto& line : lines) shown.push_back(line.size() > 100 ? std::to_string(line.size()) + " bytes" : line);
  std::vector<std::string> expected = {"one", "two", "", "\rthree", "dropped " + std::to_string(kBound + 10),
                                       std::to_string(kBound) + " bytes", "last"};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(run(io, reader.next()).kind, LineRead::Kind::kEnd);
}

TEST(Environment, InheritSetAndRemoveByName) {
  auto env = Environment::inherit();
  EXPECT_TRUE(env.get("PATH").has_value());
  env.set("VANTRELO_TEST_A", "1");
  env.set("VANTRELO_TEST_A", "2");
  env.remove("PATH");
  EXPECT_EQ(env.get("VANTRELO_TEST_A"), "2");
  EXPECT_FALSE(env.get("PATH"));
  int count = 0;
  for (const auto& s : env.to_strings()) count += s == "VANTRELO_TEST_A=2";
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace platform

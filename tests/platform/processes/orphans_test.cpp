// Children that outlive what started them: the parent-death signal must not fire when
// the thread that asked for a child ends (only with the process), the run's record
// lists its groups while it runs and goes when it ends, and the sweep of an ended run
// ends what it left running, its marked descendants included, and nothing else.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "platform/processes/child_process.h"
#include "platform/processes/group_record.h"
#include "platform/processes/process_groups.h"
#include "support/eventually.h"
#include "support/remove_folder.h"

namespace platform {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

SpawnOptions piped_shell(std::string script) {
  SpawnOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", std::move(script)};
  options.env.set("PATH", "/usr/bin:/bin");
  options.in = Stdio::kPipe;
  options.out = Stdio::kPipe;
  return options;
}

// One line of the child's output, read a byte at a time so nothing after it is taken.
std::string read_line(ChildProcess& child) {
  std::string line;
  char c = 0;
  boost::system::error_code error;
  while (asio::read(child.stdout_pipe(), asio::buffer(&c, 1), error) == 1 && c != '\n') line.push_back(c);
  return line;
}

bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Waits for the process to end (it is ours: reaped, or someone else's: gone).
bool ends(pid_t pid) {
  return test_support::eventually([pid] { return !running(pid); });
}

struct TempFolder {
  fs::path path = fs::temp_directory_path() / ("orphans-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() { test_support::remove_folder(path); }
};

TEST(ParentDeath, AChildOutlivesTheThreadThatStartedIt) {
  asio::io_context io;
  std::unique_ptr<ChildProcess> child;
  pid_t starter = 0;
  std::thread([&] {
    starter = static_cast<pid_t>(::syscall(SYS_gettid));
    auto spawned = ChildProcess::spawn(io.get_executor(), piped_shell("read line; echo \"got $line\""), nullptr);
    ASSERT_TRUE(spawned.ok()) << spawned.error();
    child = std::move(*spawned);
  }).join();
  ASSERT_TRUE(child);
  // Gone from the task list only after the kernel's exit work, the parent-death signal
  // included, is done.
  const fs::path task = "/proc/self/task/" + std::to_string(starter);
  ASSERT_TRUE(test_support::eventually([&] { return !fs::exists(task); }));
  asio::write(child->stdin_pipe(), asio::buffer(std::string("ping\n")));
  EXPECT_EQ(read_line(*child), "got ping") << "the child died with the thread that started it";
  auto status = child->wait_blocking();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status->code, 0);
}

TEST(GroupRecord, ListsTheGroupsWhileTheRunLastsAndGoesWithIt) {
  TempFolder folder;
  asio::io_context io;
  fs::path file;
  {
    auto groups = ProcessGroups::recorded_in(folder.path);
    ASSERT_TRUE(groups->marker());
    file = folder.path / (groups->marker()->second + ".groups");
    ASSERT_TRUE(fs::exists(file));
    auto child = ChildProcess::spawn(io.get_executor(), piped_shell("echo $VANTRELO_RUN; read line"), groups);
    ASSERT_TRUE(child.ok()) << child.error();
    EXPECT_EQ(read_line(**child), groups->marker()->second) << "the child lacks the run's marker";
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("group " + std::to_string((*child)->pid()) + " " +
                        std::to_string(*process_start_time((*child)->pid()))),
              std::string::npos)
        << text;
    // A live run's record is not swept, however often something looks.
    EXPECT_EQ(end_strays(folder.path), 0u);
    EXPECT_TRUE(running((*child)->pid()));
    (*child)->kill_group();
    ASSERT_TRUE((*child)->wait_blocking().ok());
  }
  EXPECT_FALSE(fs::exists(file)) << "an ended run left its record";
}

// A copy of a live run's record is a record nobody holds: the sweep takes it for a run
// that crashed. What that run started ends, the group's own members and a descendant
// that left the group but carries the marker; a process of another run stays.
TEST(GroupRecord, TheSweepOfAnEndedRunEndsWhatItLeftAndNothingElse) {
  TempFolder folder;
  TempFolder other_folder;
  asio::io_context io;
  auto groups = ProcessGroups::recorded_in(folder.path);
  auto others = ProcessGroups::recorded_in(other_folder.path);
  const std::string id = groups->marker()->second;
  auto leader = ChildProcess::spawn(
      io.get_executor(), piped_shell("sleep 300 & echo $!; setsid sh -c 'echo $$; exec sleep 300' & read line"),
      groups);
  ASSERT_TRUE(leader.ok()) << leader.error();
  const pid_t member = std::stoi(read_line(**leader));
  const pid_t escaped = std::stoi(read_line(**leader));
  auto bystander = ChildProcess::spawn(io.get_executor(), piped_shell("read line"), others);
  ASSERT_TRUE(bystander.ok());
  ASSERT_TRUE(running(member) && running(escaped));

  fs::copy_file(folder.path / (id + ".groups"), folder.path / "crashed.groups");
  EXPECT_GE(end_strays(folder.path), 3u);
  auto status = (*leader)->wait_blocking();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status->signal, SIGKILL);
  EXPECT_TRUE(ends(member));
  EXPECT_TRUE(ends(escaped)) << "a descendant that left the group survived";
  EXPECT_TRUE(running((*bystander)->pid())) << "another run's child was hit";
  EXPECT_FALSE(fs::exists(folder.path / "crashed.groups"));
  EXPECT_TRUE(fs::exists(folder.path / (id + ".groups"))) << "the live run's record was swept";

  // A record from another boot only goes: nothing of that boot runs.
  std::ofstream(folder.path / "old-boot.groups") << "run " << others->marker()->second << "\nboot not-this-boot\n";
  EXPECT_EQ(end_strays(folder.path), 0u);
  EXPECT_TRUE(running((*bystander)->pid()));
  EXPECT_FALSE(fs::exists(folder.path / "old-boot.groups"));
  (*bystander)->kill_group();
  (void)(*bystander)->wait_blocking();
}

}  // namespace
}  // namespace platform

// A browser an earlier run left running is ended at the next start, found through the
// record in its profile folder; a record whose process id now belongs to another
// process leaves that process alone.
#include "commands/browser/stray_browsers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

extern char** environ;

namespace {

using namespace commands::browser;
namespace fs = std::filesystem;

// `sleep` in a process group of its own, as the launch starts a browser.
pid_t start_sleeper() {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  std::string program = "/bin/sleep", seconds = "300";
  char* argv[] = {program.data(), seconds.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, &attr, argv, environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  return pid;
}

// The child's end: the signal that ended it, or 0 when it still runs.
int ended_by(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) != pid) return 0;
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST(StrayBrowsers, RecordedBrowsersAreEndedAndOthersLeftAlone) {
  const fs::path root = fs::temp_directory_path() / ("vantrelo-strays-" + std::to_string(::getpid()));
  fs::remove_all(root);
  for (const char* id : {"l0crecorded", "l0creused", "l0cunrecorded"}) fs::create_directories(root / id);

  const pid_t recorded = start_sleeper();
  const pid_t reused = start_sleeper();
  const pid_t unrecorded = start_sleeper();
  // A helper outside the group that names a recorded profile folder goes too.
  // Its command line is read only once it runs python: the pipe's end closes at exec.
  int exec_seen[2];
  ASSERT_EQ(::pipe2(exec_seen, O_CLOEXEC), 0);
  const pid_t helper = ::fork();
  if (helper == 0) {
    ::setsid();
    std::string program = "/usr/bin/python3", flag = "-c", script = "import time; time.sleep(300)",
                argument = "--user-data-dir=" + (root / "l0crecorded").string();
    char* argv[] = {program.data(), flag.data(), script.data(), argument.data(), nullptr};
    ::execv(program.c_str(), argv);
    ::_exit(127);
  }
  ::close(exec_seen[1]);
  char ignored = 0;
  while (::read(exec_seen[0], &ignored, 1) > 0) {
  }
  ::close(exec_seen[0]);
  ASSERT_GT(recorded, 0);
  ASSERT_GT(reused, 0);
  ASSERT_GT(unrecorded, 0);
  ASSERT_GT(helper, 0);
  record_browser(root / "l0crecorded", recorded);
  // The id of a process that started at another time than the recorded browser.
  std::ofstream(root / "l0creused" / std::string(kBrowserRecordFile)) << reused << " 1\n";

  EXPECT_EQ(end_stray_browsers(root), 1u);
  int status = 0;
  ASSERT_EQ(::waitpid(recorded, &status, 0), recorded);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_EQ(::waitpid(helper, &status, 0), helper);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(ended_by(reused), 0);
  EXPECT_EQ(ended_by(unrecorded), 0);

  for (pid_t p : {reused, unrecorded}) {
    ::kill(p, SIGKILL);
    ::waitpid(p, &status, 0);
  }
  fs::remove_all(root);
  EXPECT_EQ(end_stray_browsers(root), 0u);  // no folder at all
}

}  // namespace

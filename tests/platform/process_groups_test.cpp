// Children started in a group of their own are ended, the whole group, at exit.
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/processes/process_groups.h"
#include "support/eventually.h"

namespace {

pid_t spawn_group(const char* script) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  const char* argv[] = {"/bin/sh", "-c", script, nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, "/bin/sh", nullptr, &attr, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

TEST(ProcessGroups, EndAllEndsEveryMemberOfEachGroup) {
  // A shell that ignores SIGTERM, with a grandchild: both must be gone.
  pid_t pid = spawn_group("trap '' TERM; sleep 60 & wait");
  ASSERT_GT(pid, 0);
  platform::ProcessGroups groups;
  groups.add(pid);
  groups.add(0);  // never signals our own group
  groups.add(1);
  EXPECT_EQ(groups.size(), 1u);
  groups.end_all(std::chrono::milliseconds(200));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  // The grandchild went with it. Its zombie belongs to init, which may reap it a
  // little later on a loaded machine: wait for that, boundedly.
  EXPECT_TRUE(test_support::eventually([pid] { return ::killpg(pid, 0) == -1; }));
  EXPECT_EQ(groups.size(), 0u);
}

}  // namespace

#include "platform/processes/process_groups.h"

#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

namespace platform {

namespace {

constexpr std::chrono::milliseconds kPollInterval{20};

bool group_alive(pid_t pgid) { return ::killpg(pgid, 0) == 0 || errno == EPERM; }

}  // namespace

ProcessGroups::~ProcessGroups() { end_all(); }

void ProcessGroups::add(pid_t pgid) {
  // Group 0 or 1 would signal our own group or every process: never register them.
  if (pgid <= 1) return;
  std::lock_guard lock(mutex_);
  groups_.insert(pgid);
}

void ProcessGroups::remove(pid_t pgid) {
  std::lock_guard lock(mutex_);
  groups_.erase(pgid);
}

std::size_t ProcessGroups::size() const {
  std::lock_guard lock(mutex_);
  return groups_.size();
}

void ProcessGroups::end_all(std::chrono::milliseconds grace) {
  std::vector<pid_t> groups;
  {
    std::lock_guard lock(mutex_);
    groups.assign(groups_.begin(), groups_.end());
    groups_.clear();
  }
  if (groups.empty()) return;
  for (pid_t g : groups) ::killpg(g, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + grace;
  for (;;) {
    std::erase_if(groups, [](pid_t g) { return !group_alive(g); });
    if (groups.empty() || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kPollInterval);
  }
  for (pid_t g : groups) ::killpg(g, SIGKILL);
}

}  // namespace platform

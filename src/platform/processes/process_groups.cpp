/*
 * Tracks the process groups of started children under one mutex and ends them on request or on
 * destruction. Changes to the map are passed on to the record file, if there is one, under the
 * same lock, so the file follows the order of the changes.
 */
#include "platform/processes/process_groups.h"

#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

namespace platform {

namespace {

constexpr std::chrono::milliseconds kPollInterval{20};

// Signal 0 only tests for existence, and EPERM also proves that the group exists. A member that
// has ended but is not yet reaped still counts.
bool group_alive(pid_t pgid) { return ::killpg(pgid, 0) == 0 || errno == EPERM; }

}  // namespace

// This can block for the whole grace time. record_ is destroyed after this body, so its file stays
// until the groups have been ended.
ProcessGroups::~ProcessGroups() { end_all(); }

std::shared_ptr<ProcessGroups> ProcessGroups::recorded_in(const std::filesystem::path& folder) {
  auto groups = std::make_shared<ProcessGroups>();
  auto record = GroupRecord::create(folder);
  if (record.ok()) groups->record_ = std::move(*record);
  return groups;
}

void ProcessGroups::add(pid_t pgid) {
  // Group 0 or 1 would signal our own group or every process: never register them.
  if (pgid <= 1) return;
  const auto start = process_start_time(pgid).value_or(0);
  std::lock_guard lock(mutex_);
  groups_[pgid] = start;
  write_record();
}

void ProcessGroups::remove(pid_t pgid) {
  std::lock_guard lock(mutex_);
  if (groups_.erase(pgid) > 0) write_record();
}

std::size_t ProcessGroups::size() const {
  std::lock_guard lock(mutex_);
  return groups_.size();
}

std::optional<std::pair<std::string, std::string>> ProcessGroups::marker() const {
  std::lock_guard lock(mutex_);
  if (!record_) return std::nullopt;
  return std::pair<std::string, std::string>(std::string(kRunMarker), record_->run_id());
}

void ProcessGroups::write_record() {
  if (record_) record_->write(groups_);
}

void ProcessGroups::end_all(std::chrono::milliseconds grace) {
  // The groups are moved to a local list so that the mutex is free during the wait, and a second
  // call finds nothing left to signal.
  std::vector<pid_t> groups;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [leader, start] : groups_) groups.push_back(leader);
    groups_.clear();
    write_record();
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

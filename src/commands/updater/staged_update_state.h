// The updater's shared state: the updates folder and the one update that is
// downloaded, verified and waiting for a restart.
//
// Files below the updates folder U, one folder per release version V:
//   U/V/setup.run          the verified installer (mode 0700)
//   U/V/setup.run.minisig  its signature, checked again before every start
//   U/V/applied            empty marker: this installer was started once
//   U/.setup.run.part      the download in progress (one at a time)
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace commands::updater {

inline constexpr const char* kUpdatesDirName = "updates";
inline constexpr const char* kInstallerName = "setup.run";
inline constexpr const char* kSignatureName = "setup.run.minisig";
inline constexpr const char* kAppliedMarker = "applied";
inline constexpr const char* kDownloadPartName = ".setup.run.part";

struct ReadyUpdate {
  std::string version;  // canonical text
  std::filesystem::path installer;
};

class StagedUpdateState {
 public:
  explicit StagedUpdateState(std::filesystem::path updates_dir, std::optional<ReadyUpdate> staged = std::nullopt)
      : updates_dir_(std::move(updates_dir)), staged_(std::move(staged)) {}

  const std::filesystem::path& updates_dir() const { return updates_dir_; }

  std::optional<ReadyUpdate> get() const {
    std::lock_guard lock(mutex_);
    return staged_;
  }
  std::optional<ReadyUpdate> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(staged_, std::nullopt);
  }
  void set(ReadyUpdate update) {
    std::lock_guard lock(mutex_);
    staged_ = std::move(update);
  }

  // Held for a whole check: checks share the download's part file.
  std::mutex& check_mutex() { return check_mutex_; }

 private:
  std::filesystem::path updates_dir_;
  mutable std::mutex mutex_;
  std::optional<ReadyUpdate> staged_;
  std::mutex check_mutex_;
};

}  // namespace commands::updater

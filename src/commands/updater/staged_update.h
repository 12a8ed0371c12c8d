// The start-up step that runs a newer installer left from an earlier run, and the
// restart command that runs the ready one now.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "commands/updater/semver.h"
#include "commands/updater/staged_update_state.h"
#include "commands/updater/updater_config.h"
#include "commands/command_error.h"

namespace framework {
class AppHandle;
}

namespace commands::updater {

// One candidate of the start-up scan.
struct StagedUpdate {
  std::filesystem::path folder;
  SemVer version;
  std::filesystem::path installer;
};

// How the program ends once an installer runs; tests put their own in its place.
using EndProcess = std::function<void()>;
void end_process_now();

// Scans local_dir/updates: stale, started and unusable release folders go; the newest
// newer one is started (and the process ended) unless the program was launched with
// arguments, in which case it becomes the ready update.
std::shared_ptr<StagedUpdateState> apply_staged_update(const UpdaterConfig& config,
                                                       const std::filesystem::path& local_dir,
                                                       bool launched_with_arguments,
                                                       const EndProcess& end_process = end_process_now);

// Ends the browser and agent sessions (ExitSteps), starts the ready installer and
// leaves the program through its shutdown steps, or ends the process when it has
// none. Fails with nothing started when no update is ready.
base::Result<void, CommandError> restart_to_update(framework::AppHandle& app, const UpdaterConfig& config,
                                                   StagedUpdateState& state,
                                                   const EndProcess& end_process = end_process_now);

}  // namespace commands::updater

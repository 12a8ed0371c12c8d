/*
 * Starts a downloaded installer, either during program start or on request, and then ends the
 * program. At start-up the updates folder is cleaned down to its newest usable release, which is
 * run at once or placed in the shared StagedUpdateState; the restart path later takes it from
 * there. Both paths write the applied marker before the installer starts, and start it through
 * start_verified_installer with the configured public key. A later scan deletes any release folder
 * that bears the marker, so one installer is not started again and again.
 */
#include "commands/updater/staged_update.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "commands/browser/browser_sessions.h"
#include "commands/updater/exit_steps.h"
#include "commands/updater/installer_file.h"
#include "commands/updater/updater_log.h"
#include "commands/updater/installer_launch.h"
#include "framework/core/app_handle.h"
#include "platform/processes/process_groups.h"

namespace commands::updater {
namespace {

namespace fs = std::filesystem;


// Judges the entry itself, so a link to a directory is not one. A failed lookup also gives false,
// and the scan then leaves the entry alone.
bool is_real_directory(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::directory;
}

// A dangling link counts as existing, since its target is not looked at.
bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  auto status = fs::symlink_status(p, ec);
  return !ec && status.type() != fs::file_type::not_found;
}

void touch_marker(const fs::path& path) {
  // O_NOFOLLOW makes the open fail on a link in the marker's place instead of emptying its target.
  // A failure is not reported, and the start goes on.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace

// _Exit runs no destructors or exit handlers and need not flush stdio, hence the flush before it.
void end_process_now() {
  std::fflush(nullptr);
  std::_Exit(0);
}

std::shared_ptr<StagedUpdateState> apply_staged_update(const UpdaterConfig& config, const fs::path& local_dir,
                                                       bool launched_with_arguments, const EndProcess& end_process) {
  const fs::path updates = local_dir / kUpdatesDirName;
  auto state = std::make_shared<StagedUpdateState>(updates);
  auto running = parse_semver(config.current_version);

  std::vector<StagedUpdate> candidates;
  std::error_code ec;
  // When the updates folder does not exist, `ec` is set, the loop never runs and the empty state
  // is returned.
  for (fs::directory_iterator it(updates, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    // Links and plain files are never followed, started or deleted.
    if (!is_real_directory(entry)) continue;
    auto version = parse_semver(entry.filename().string());
    const fs::path installer = entry / kInstallerName;
    std::error_code file_ec;
    const bool has_installer = fs::is_regular_file(fs::symlink_status(installer, file_ec));
    // A folder is kept only if all of this holds. With 1.4.0 running, 1.5.0 stays, while 1.4.0 and
    // 1.3.9 are removed, as is a folder whose name is no version or whose installer is a link.
    if (version.ok() && running.ok() && has_installer && compare_versions(*version, *running) > 0 &&
        !exists_no_follow(entry / kAppliedMarker)) {
      candidates.push_back({entry, std::move(version).value(), installer});
    } else {
      remove_real_directory(entry);
    }
  }
  if (candidates.empty()) return state;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const StagedUpdate& a, const StagedUpdate& b) { return compare_versions(a.version, b.version) < 0; });
  // Copied, not referenced, because pop_back() destroys the element. What remains in the list is
  // older and is removed.
  const StagedUpdate newest = candidates.back();
  candidates.pop_back();
  for (const auto& older : candidates) remove_real_directory(older.folder);

  const std::string version = canonical_text(newest.version);
  // No marker is written here, as nothing has been started: the installer stays usable for
  // restart_to_update or for the next launch without arguments.
  if (launched_with_arguments) {
    log().info("staged update {} kept for a launch with arguments", version);
    state->set(ReadyUpdate{version, newest.installer});
    return state;
  }
  // Written before the start, so that if this process dies midway the next scan removes the folder
  // instead of trying the installer again.
  touch_marker(newest.folder / kAppliedMarker);
  auto started = start_verified_installer(newest.installer, version, config.pubkey);
  if (started.ok()) {
    log().info("installing staged update {}", version);
    // Returns only if the caller passed an `end_process` that does; the state given back then
    // holds no ready update.
    end_process();
    return state;
  }
  log().warn("staged update {} failed to start: {}", version, started.error().text);
  remove_real_directory(newest.folder);
  return state;
}

base::Result<void, CommandError> restart_to_update(framework::AppHandle& app, const UpdaterConfig& config,
                                                   StagedUpdateState& state, const EndProcess& end_process) {
  // Taking empties the state under its lock, so of two requests at once only one gets the
  // installer. A failure further down does not put it back.
  auto ready = state.take();
  if (!ready) return base::Err(CommandError::of(CommandError::Kind::NoPendingUpdate));
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(ready->installer, ec))) {
    return base::Err(CommandError::of(CommandError::Kind::NoPendingUpdate));
  }
  touch_marker(ready->installer.parent_path() / kAppliedMarker);
  // The sessions end before the installer starts, each in its own way (agents get their
  // stop and their "exit" event); without the composition's step, the browsers at least.
  auto steps = app.state_ptr<ExitSteps>();
  if (!steps || !steps->end_sessions()) {
    if (auto sessions = app.state_ptr<browser::BrowserSessions>()) browser::kill_all_sessions(*sessions);
  }
  auto started = start_verified_installer(ready->installer, ready->version, config.pubkey);
  if (!started.ok()) {
    // An installer that fails verification is deleted at once. After any other failure the folder
    // stays for now, but its marker makes the next start-up scan remove it.
    if (started.error().kind == InstallerStartError::Kind::Verification) {
      remove_real_directory(ready->installer.parent_path());
      return base::Err(CommandError::updater(started.error().text));
    }
    return base::Err(CommandError::io(started.error().text));
  }
  log().info("installing update {}", ready->version);
  // The program leaves through its shutdown steps when it has them.
  if (steps && steps->leave()) return base::Ok();
  // The program's other children end with it; the installer is not among them.
  if (auto groups = app.state_ptr<platform::ProcessGroups>()) groups->end_all();
  end_process();
  return base::Ok();
}

}  // namespace commands::updater

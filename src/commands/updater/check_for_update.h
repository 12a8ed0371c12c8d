// The update check: ask the release server, download a newer release's installer,
// verify it and keep it ready for a restart.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "commands/updater/staged_update_state.h"
#include "commands/updater/updater_config.h"
#include "commands/command_error.h"

namespace commands::updater {

// Installers and manifests larger than these are refused: the installer streams to
// disk, but a hostile server must not fill it.
inline constexpr std::uint64_t kMaxInstallerBytes = 512ull << 20;
inline constexpr std::uint64_t kMaxManifestBytes = 1ull << 20;
// Redirects followed by the manifest request and the download (http and https only).
inline constexpr long kMaxRedirects = 10;

// The ready update's version after the check, or none when the server offers nothing
// newer. Checks run one at a time.
base::Result<std::optional<std::string>, CommandError> check_for_update(const UpdaterConfig& config,
                                                                       StagedUpdateState& state);

}  // namespace commands::updater

// Starting a stored installer. The file is opened once, checked against its signature
// and the release key through that descriptor, and exactly that descriptor is
// executed: a file dropped into the updates folder, or swapped after the check, never
// runs. The installer gets a session of its own (it outlives the program, which ends
// right after) and is not tracked with the program's children.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace commands::updater {

inline const std::vector<std::string> INSTALLER_ARGUMENTS = {"/P", "/R", "/UPDATE", "/ARGS"};

struct InstallerStartError {
  enum class Kind { Verification, Os };
  Kind kind = Kind::Os;
  std::string text;
};

// Verifies `installer` (its signature file beside it, a signed "version:" must be
// `version`) and starts it with INSTALLER_ARGUMENTS, stdio on /dev/null. Does not wait.
base::Result<void, InstallerStartError> start_verified_installer(const std::filesystem::path& installer,
                                                                 const std::string& version,
                                                                 const std::string& pubkey_base64);

}  // namespace commands::updater

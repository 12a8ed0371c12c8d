// The request for the release manifest and the choice of this platform's download.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "commands/updater/updater_config.h"

namespace commands::updater {

struct AvailableUpdate {
  std::string version;          // canonical text
  std::string current_version;  // canonical text
  std::string download_url;
  std::string signature;  // Base64 of the signature file
};

// None when the server has nothing newer (204, or a version not greater).
base::Result<std::optional<AvailableUpdate>, std::string> check_release(const UpdaterConfig& config);

// The endpoint template with its placeholders filled in.
std::string endpoint_url(const std::string& endpoint, const UpdaterConfig& config, const std::string& current_version);

}  // namespace commands::updater

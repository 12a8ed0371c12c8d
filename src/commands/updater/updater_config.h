// What the update check needs to know: where to ask, which key signs releases, and
// what this build is. The composition root builds it from the configuration's "updater"
// section; a developer tool may register its own in its place.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace framework {
class AppHandle;
}

namespace commands::updater {

inline constexpr std::chrono::seconds CHECK_TIMEOUT{30};
inline constexpr std::chrono::seconds DOWNLOAD_TIMEOUT{1800};
// Sent with the manifest request and the installer download alike.
inline constexpr const char* USER_AGENT = "vantrelo-updater/1.0";

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // URL templates
  std::string pubkey;                  // Base64 of a minisign public key file
  std::string current_version;         // the running version's text
  std::string target = "linux";
  std::string arch = "x86_64";
  std::string bundle_type = "unknown";
  std::chrono::milliseconds check_timeout = CHECK_TIMEOUT;
  std::chrono::milliseconds download_timeout = DOWNLOAD_TIMEOUT;
};

}  // namespace commands::updater

// The release server's manifest ("latest.json") and the choice of this platform's entry.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "commands/updater/semver.h"

namespace commands::updater {

struct ReleasePlatform {
  std::string url;
  std::string signature;
};

struct RemoteRelease {
  SemVer version;
  std::optional<std::map<std::string, ReleasePlatform>> platforms;
  std::optional<std::string> url;        // used only without "platforms"
  std::optional<std::string> signature;  // used only without "platforms"
};

// Reads one manifest document. The text has already passed as JSON; what fails here
// are the manifest's own rules (types, a key given twice, missing fields, the date).
base::Result<RemoteRelease, std::string> read_release_manifest(std::string_view json_text);

// The first of `keys` the manifest serves; the fallback message naming them all when
// none matches.
base::Result<ReleasePlatform, std::string> choose_platform(const RemoteRelease& release,
                                                          const std::vector<std::string>& keys);

}  // namespace commands::updater

// The program's data directories: `local` ($XDG_DATA_HOME/Vantrelo) holds logs,
// updates, the store, the column cache, browser and harness folders and the web view's
// data; `roaming` ($XDG_CONFIG_HOME/Vantrelo) holds only window-state.json.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace platform::paths {

inline constexpr std::string_view kDefaultProductName = "Vantrelo";

struct AppDirs {
  std::filesystem::path local;
  std::filesystem::path roaming;
};

// Resolves both folders for the product; fails with "missing local app data dir" or
// "missing roaming app data dir" when neither the XDG variable nor $HOME gives one.
// Creates nothing.
base::Result<AppDirs, std::string> resolve_app_dirs(std::string_view product_name = kDefaultProductName);

// `local` joined with "logs".
std::filesystem::path logs_dir(const AppDirs& dirs);

}  // namespace platform::paths

#include "platform/dirs/app_dirs.h"

#include <cstdlib>

namespace platform::paths {

namespace {

// An XDG base directory: the variable when it holds an absolute path (relative values
// are invalid and ignored), else $HOME joined with the fallback.
std::filesystem::path xdg_dir(const char* variable, const char* home_fallback) {
  if (const char* v = std::getenv(variable); v && *v) {
    std::filesystem::path p(v);
    if (p.is_absolute()) return p;
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / home_fallback;
  }
  return {};
}

}  // namespace

base::Result<AppDirs, std::string> resolve_app_dirs(std::string_view product_name) {
  std::string product(product_name.empty() ? kDefaultProductName : product_name);
  auto data = xdg_dir("XDG_DATA_HOME", ".local/share");
  if (data.empty()) return base::Err(std::string("missing local app data dir"));
  auto config = xdg_dir("XDG_CONFIG_HOME", ".config");
  if (config.empty()) return base::Err(std::string("missing roaming app data dir"));
  return AppDirs{data / product, config / product};
}

std::filesystem::path logs_dir(const AppDirs& dirs) { return dirs.local / "logs"; }

}  // namespace platform::paths

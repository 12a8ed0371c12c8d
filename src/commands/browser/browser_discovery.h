// Finding an installed Chromium-family browser on PATH, and reading the DevTools port
// file a started browser writes into its profile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace commands::browser {

struct BrowserCandidate {
  const char* kind;
  const char* executable;
};

// Browser-major: every PATH folder is searched for the first row before the second.
inline constexpr BrowserCandidate BROWSER_CANDIDATES[] = {
    {"chrome", "google-chrome-stable"},
    {"edge", "microsoft-edge-stable"},
    {"brave", "brave-browser"},
    {"chromium", "chromium"},
};

struct FoundBrowser {
  std::string kind;
  std::filesystem::path path;
};

// `path_env` is a PATH value; none when no candidate is an executable regular file.
std::optional<FoundBrowser> find_browser_executable(std::string_view path_env);
std::optional<FoundBrowser> find_browser_executable();

// {"found", "kind", "path"}
nlohmann::ordered_json detect_result(const std::optional<FoundBrowser>& found);

// The port (first line) and the browser target's path (second line); none while the
// file is missing or not yet complete.
std::optional<std::pair<std::uint16_t, std::string>> read_devtools_active_port(const std::filesystem::path& profile);

}  // namespace commands::browser

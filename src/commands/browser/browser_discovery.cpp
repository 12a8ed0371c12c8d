/*
 * Searches a PATH value for a known browser and parses the port file that a started browser leaves
 * in its profile. The search pairs the candidate table with the absolute folders in PATH and stops
 * at the first executable regular file; the result can then be turned into JSON for the page. The
 * port reader is independent of the search and returns none for anything it cannot parse, so a
 * caller can poll it until the browser has written the file.
 */
#include "commands/browser/browser_discovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/text/utf8.h"

namespace commands::browser {
namespace {

constexpr std::size_t kMaxPortFileBytes = 4096;

// The cast to unsigned char matters: isspace is undefined for negative values, which bytes above
// 127 can be where char is signed.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// stat follows symbolic links, so a link to a real binary counts. The regular-file test is needed
// because folders usually pass the X_OK check too.
bool is_executable_file(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<FoundBrowser> find_browser_executable(std::string_view path_env) {
  for (const auto& candidate : BROWSER_CANDIDATES) {
    std::string_view rest = path_env;
    while (true) {
      auto colon = rest.find(':');
      // Without a further colon the count is npos and substr takes the whole remainder, so the
      // last entry is examined before the loop breaks.
      std::string_view dir = rest.substr(0, colon);
      // An empty entry is the working folder; a browser is never taken from there.
      if (!dir.empty() && dir.front() == '/') {
        auto path = std::filesystem::path(std::string(dir)) / candidate.executable;
        if (is_executable_file(path)) return FoundBrowser{candidate.kind, path};
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return std::nullopt;
}

std::optional<FoundBrowser> find_browser_executable() {
  const char* path = std::getenv("PATH");
  return find_browser_executable(path ? path : "");
}

nlohmann::ordered_json detect_result(const std::optional<FoundBrowser>& found) {
  nlohmann::ordered_json out;
  out["found"] = found.has_value();
  // Both keys are present even when nothing was found; they then hold null.
  out["kind"] = found ? nlohmann::ordered_json(found->kind) : nullptr;
  out["path"] = found ? nlohmann::ordered_json(found->path.string()) : nullptr;
  return out;
}

std::optional<std::pair<std::uint16_t, std::string>> read_devtools_active_port(const std::filesystem::path& profile) {
  std::ifstream in(profile / "DevToolsActivePort", std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kMaxPortFileBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Cuts the buffer to the bytes really read; otherwise the zero padding would end up in the text.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (!base::text::is_valid_utf8(text)) return std::nullopt;
  std::string_view rest = text;
  auto nl = rest.find('\n');
  std::string_view first = trim(rest.substr(0, nl));
  // For "9222\n/devtools/browser/abc\n" the first line gives 9222 and the second the path; with no
  // newline the path is empty and the port still counts.
  std::string_view second = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
  second = trim(second.substr(0, second.find('\n')));
  if (!first.empty() && first.front() == '+') first.remove_prefix(1);
  // Five digits at most keep the value at or below 99999, so the sum cannot overflow before the
  // range check: "65535" passes, "70000" is refused there.
  if (first.empty() || first.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : first) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return std::make_pair(static_cast<std::uint16_t>(value), std::string(second));
}

}  // namespace commands::browser

#include "shell/app/navigation_policy.h"

#include <algorithm>
#include <cstring>

#include <glib.h>

#include "base/url/origin.h"

namespace shell {

namespace {

constexpr const char* kHostedBrowserOrigin = "https://www.browserbase.com";

}  // namespace

std::vector<std::string> allowed_navigation_origins(std::string_view app_origin) {
  std::vector<std::string> out;
  for (std::string_view o : {app_origin, std::string_view(kHostedBrowserOrigin)}) {
    if (auto parsed = base::url::origin(o)) out.push_back(*parsed);
  }
  return out;
}

bool navigation_allowed(std::string_view url, const std::vector<std::string>& allowed_origins) {
  if (url == "about:blank") return true;
  std::string_view target = url;
  if (url.size() >= 5 && g_ascii_strncasecmp(std::string(url.substr(0, 5)).c_str(), "blob:", 5) == 0) {
    target = url.substr(5);
  }
  auto origin = base::url::origin(target);
  return origin && std::find(allowed_origins.begin(), allowed_origins.end(), *origin) != allowed_origins.end();
}

}  // namespace shell

/*
 * Decides which URLs the main window and its frames may load, comparing parsed origins instead of
 * URL text.
 */
#include "shell/startup/navigation_policy.h"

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
    // An entry without a valid origin is dropped, so it can never match.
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

bool frame_allowed(std::string_view url, std::string_view frame_sources, std::string_view app_origin) {
  if (url == "about:srcdoc" || url == "about:blank") return true;
  auto origin = base::url::origin(url);
  // Needed before the comparisons below: two empty optionals are equal, so a URL without an origin
  // would match a source without one.
  if (!origin) return false;
  std::size_t start = 0;
  while (start < frame_sources.size()) {
    auto end = frame_sources.find(' ', start);
    if (end == std::string_view::npos) end = frame_sources.size();
    std::string_view source = frame_sources.substr(start, end - start);
    start = end + 1;
    if (source == "'self'") {
      if (base::url::origin(app_origin) == origin) return true;
      continue;
    }
    auto star = source.find("://*.");
    if (star == std::string_view::npos) {
      if (base::url::origin(source) == origin) return true;
      continue;
    }
    // "https://*.domain": that scheme, any host below the domain, its default port.
    std::string prefix(source.substr(0, star + 3));
    std::string suffix(source.substr(star + 4));
    if (origin->starts_with(prefix) && origin->size() > prefix.size() + suffix.size() && origin->ends_with(suffix) &&
        origin->find(':', prefix.size()) == std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace shell

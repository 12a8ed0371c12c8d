/*
 * Decides which addresses the main view and its frames may load by comparing normalized origins:
 * scheme, host and any unusual port. url_origin gives that form to both the allowed entries and
 * the requested address, so plain string equality is enough. Addresses without a host have no
 * origin and are refused, apart from a few about: pages and blob: addresses, which navigation
 * judges by the address inside them.
 */
#include "shell/app/navigation_policy.h"

#include <algorithm>
#include <cstring>

#include <glib.h>

namespace shell {

namespace {

constexpr const char* kHostedBrowserOrigin = "https://www.browserbase.com";

int default_port(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  // No default is known; -1 is also GLib's value for a URL without a port.
  return -1;
}

}  // namespace

std::vector<std::string> allowed_navigation_origins(std::string_view app_origin) {
  std::vector<std::string> out;
  for (std::string_view o : {app_origin, std::string_view(kHostedBrowserOrigin)}) {
    if (auto parsed = url_origin(o)) out.push_back(*parsed);
  }
  return out;
}

std::optional<std::string> url_origin(std::string_view url) {
  std::string text(url);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  std::optional<std::string> out;
  const char* host = g_uri_get_host(uri);
  if (host) {
    std::string scheme = g_uri_get_scheme(uri);
    for (auto& c : scheme) c = static_cast<char>(g_ascii_tolower(c));
    std::string h = host;
    for (auto& c : h) c = static_cast<char>(g_ascii_tolower(c));
    out = scheme + "://" + h;
    int port = g_uri_get_port(uri);
    if (port != -1 && port != default_port(scheme)) *out += ":" + std::to_string(port);
  }
  g_uri_unref(uri);
  return out;
}

bool navigation_allowed(std::string_view url, const std::vector<std::string>& allowed_origins) {
  if (url == "about:blank") return true;
  std::string_view target = url;
  if (url.size() >= 5 && g_ascii_strncasecmp(std::string(url.substr(0, 5)).c_str(), "blob:", 5) == 0) {
    target = url.substr(5);
  }
  auto origin = url_origin(target);
  return origin && std::find(allowed_origins.begin(), allowed_origins.end(), *origin) != allowed_origins.end();
}

bool frame_allowed(std::string_view url, std::string_view frame_sources, std::string_view app_origin) {
  if (url == "about:srcdoc" || url == "about:blank") return true;
  auto origin = url_origin(url);
  if (!origin) return false;
  std::size_t start = 0;
  while (start < frame_sources.size()) {
    auto end = frame_sources.find(' ', start);
    if (end == std::string_view::npos) end = frame_sources.size();
    std::string_view source = frame_sources.substr(start, end - start);
    start = end + 1;
    if (source == "'self'") {
      if (url_origin(app_origin) == origin) return true;
      continue;
    }
    auto star = source.find("://*.");
    if (star == std::string_view::npos) {
      // A source that does not parse has no origin and so never equals the one found above.
      if (url_origin(source) == origin) return true;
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

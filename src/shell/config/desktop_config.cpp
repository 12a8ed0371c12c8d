/*
 * Builds the JSON that configures the interface from three plugin sections, the build identity
 * and, through dev_override, the environment. The small readers at the top turn a missing or
 * mistyped member into an empty or absent value, so a malformed section falls back to defaults; a
 * missing Convex address is the one error.
 */
#include "shell/config/desktop_config.h"

namespace shell {

namespace {

using Json = nlohmann::ordered_json;

// A member's string, or the empty text for a missing member, a non-string or a
// section that is not an object.
std::string text_of(const Json& section, const char* key) {
  if (!section.is_object()) return {};
  auto it = section.find(key);
  if (it == section.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// The first element of an array member when it is a string.
std::optional<std::string> first_string(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  // The empty test must precede the read of element 0, which is unchecked on a const array.
  if (it == object.end() || !it->is_array() || it->empty() || !(*it)[0].is_string()) return std::nullopt;
  return (*it)[0].get<std::string>();
}

}  // namespace

base::Result<nlohmann::ordered_json, std::string> desktop_config(const AppConfig& config, const EnvLookup& env) {
  Json app = plugin_section(config, "vantrelo");
  Json deep_link = plugin_section(config, "deep-link");
  Json updater = plugin_section(config, "updater");

  // This default stands unless the section's first listed scheme is a string; later entries are
  // ignored.
  std::string scheme = "vantrelo";
  if (deep_link.is_object()) {
    auto desktop = deep_link.find("desktop");
    if (desktop != deep_link.end()) {
      if (auto first = first_string(*desktop, "schemes")) scheme = *first;
    }
  }
  Json endpoint = nullptr;
  if (auto first = first_string(updater, "endpoints")) endpoint = *first;

  std::string channel = text_of(app, "channel");
  std::string convex_url = dev_override(channel, "VANTRELO_DESKTOP_CONVEX_URL", text_of(app, "convexUrl"), env);
  std::string convex_site_url =
      dev_override(channel, "VANTRELO_DESKTOP_CONVEX_SITE_URL", text_of(app, "convexSiteUrl"), env);
  std::string web_origin = dev_override(channel, "VANTRELO_DESKTOP_WEB_ORIGIN", text_of(app, "webAppOrigin"), env);
  std::string apps_domain = dev_override(channel, "VANTRELO_DESKTOP_APPS_DOMAIN", text_of(app, "appsDomain"), env);
  // Checked after the overrides, so in the dev channel the environment can supply an address the
  // configuration lacks. An empty web origin or apps domain is passed on as empty text.
  if (convex_url.empty() || convex_site_url.empty()) return base::Err(std::string(kConvexNotConfigured));

  // Updates stay off unless the member is a boolean true; the string "true" counts as off.
  bool enabled = false;
  if (app.is_object()) {
    auto it = app.find("updaterEnabled");
    if (it != app.end() && it->is_boolean()) enabled = it->get<bool>();
  }

  // ordered_json keeps insertion order, so the members appear in the order written here.
  Json out = Json::object();
  out["channel"] = channel;
  out["convexUrl"] = convex_url;
  out["convexSiteUrl"] = convex_site_url;
  out["webAppOrigin"] = web_origin;
  out["appsDomain"] = apps_domain;
  out["deepLinkScheme"] = scheme;
  Json up = Json::object();
  up["enabled"] = enabled;
  up["endpoint"] = endpoint;
  out["updater"] = std::move(up);
  Json build = Json::object();
  build["version"] = config.version;
  build["commit"] = config.commit ? Json(*config.commit) : Json(nullptr);
  out["buildInfo"] = std::move(build);
  return out;
}

}  // namespace shell

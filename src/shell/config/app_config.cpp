// The built-in values. Host names are the product's own; the updater key is the public
// half of the release signing pair (a minisign public key file, base64 as a whole).
#include "shell/config/app_config.h"

#include "framework/core/app_handle.h"

#ifndef VANTRELO_BUILD_COMMIT
// Fallback that lets the file compile when the build defines no commit; built_in_config accepts
// only a value of 40 characters.
#define VANTRELO_BUILD_COMMIT ""
#endif

namespace shell {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kAppsDomain = "vantrelo.app";
constexpr const char* kConvexSiteUrl = "https://api.vantrelo.com";
constexpr const char* kConvexUrl = "https://ws.vantrelo.com";
constexpr const char* kWebAppOrigin = "https://vantrelo.com";
// The parts in double braces are not expanded here; desktop_config passes the text on as it
// stands.
constexpr const char* kUpdaterEndpoint = "https://releases.vantrelo.com/desktop/{{target}}-{{arch}}/latest.json";
constexpr const char* kUpdaterPubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOTg0RDIzMEVDQkQwQ0FCOApSV1M0eXRETERpTk5tTXdoTDhwN04yVmxseGxHUlA2UXRFR1Q4cGc1OXAxVUFXK2FQMnl0RXFjOQo=";

std::map<std::string, std::string> built_in_csp() {
  // Adjacent literals are joined into one value, so the blank ending each continued line of
  // connect-src keeps two sources apart; without it they would fuse into one.
  return {
      {"connect-src",
       "'self' ipc: ipc://localhost blob: https://*.convex.cloud wss://*.convex.cloud https://*.convex.site "
       "https://vantrelo.com https://*.vantrelo.com wss://*.vantrelo.com https://vantrelo.dev "
       "https://*.vantrelo.dev wss://*.vantrelo.dev http://localhost:3000 https://*.r2.cloudflarestorage.com "
       "https://storage.googleapis.com https://*.browserbase.com https://*.cloudfront.net"},
      {"default-src", "'self'"},
      {"font-src", "'self' data:"},
      {"frame-src", "'self' https://www.browserbase.com https://*.vantrelo.app"},
      {"img-src", "'self' data: blob: https://*.vantrelo.com https://*.vantrelo.dev https://storage.googleapis.com"},
      {"script-src", "'self' 'wasm-unsafe-eval'"},
      {"style-src", "'self' 'unsafe-inline'"},
      {"worker-src", "'self' blob:"},
  };
}

// Section and member names must match what desktop_config looks up. A member it cannot find reads
// there as empty text or false, and an empty convexUrl or convexSiteUrl makes get_config fail.
std::map<std::string, Json> built_in_plugins() {
  std::map<std::string, Json> plugins;
  // Braced name and value pairs become nested objects; schemes is made with Json::array so that it
  // is a list, whose first entry desktop_config takes as the link scheme.
  plugins["deep-link"] = Json{{"desktop", Json{{"schemes", Json::array({"vantrelo"})}}}};
  Json app = Json::object();
  app["appsDomain"] = kAppsDomain;
  // With any value but "dev", dev_override ignores the environment and the addresses below are
  // used as configured.
  app["channel"] = "production";
  app["convexSiteUrl"] = kConvexSiteUrl;
  app["convexUrl"] = kConvexUrl;
  app["updaterEnabled"] = true;
  app["webAppOrigin"] = kWebAppOrigin;
  plugins["vantrelo"] = std::move(app);
  Json updater = Json::object();
  updater["endpoints"] = Json::array({kUpdaterEndpoint});
  updater["pubkey"] = kUpdaterPubkey;
  plugins["updater"] = std::move(updater);
  return plugins;
}

}  // namespace

// Fields not set here keep their defaults, so package_authors is empty.
AppConfig built_in_config() {
  AppConfig c;
  c.product_name = kProductName;
  c.identifier = kIdentifier;
  c.version = kVersion;
  c.package_name = "vantrelo-desktop";
  c.package_description = "Vantrelo desktop app";
  c.csp = built_in_csp();
  c.dev_url = "http://localhost:1430/";
  c.frontend_dist = "../dist";
  c.plugins = built_in_plugins();
  std::string commit = VANTRELO_BUILD_COMMIT;
  // A value of another length, such as a 12-character short hash, leaves commit unset, and
  // desktop_config then reports null.
  if (commit.size() == 40) c.commit = commit;
  return c;
}

std::string product_name_or_default(const AppConfig& config) {
  return config.product_name.empty() ? std::string(kProductName) : config.product_name;
}

nlohmann::ordered_json plugin_section(const AppConfig& config, const std::string& name) {
  auto it = config.plugins.find(name);
  // An absent section is null rather than an error; desktop_config tests for an object before
  // looking inside, so null reads as a section without members.
  return it == config.plugins.end() ? Json(nullptr) : it->second;
}

nlohmann::ordered_json plugin_section(framework::AppHandle& app, const std::string& name) {
  return plugin_section(app.state<AppConfig>(), name);
}

void register_config_state(framework::AppHandle& app) {
  // The check comes first so that a configuration registered before this call wins over the
  // built-in one.
  if (!app.state_ptr<AppConfig>()) app.manage(std::make_shared<AppConfig>(built_in_config()));
}

}  // namespace shell

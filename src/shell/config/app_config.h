// AppConfig: the configuration built into the program. No configuration file is read;
// the record is assembled once at start-up and never changes after.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace framework {
class AppHandle;
}

namespace shell {

inline constexpr const char* kIdentifier = "com.vantrelo.desktop";
inline constexpr const char* kProductName = "Vantrelo";
inline constexpr const char* kVersion = "2026.11.0";

struct AppConfig {
  std::string product_name;  // empty means "Vantrelo" wherever it is used
  std::string identifier;
  std::string version;
  std::string package_name;
  std::string package_description;
  std::string package_authors;
  // Content security policy: directive name -> sources separated by single blanks.
  std::map<std::string, std::string> csp;
  std::string dev_url;
  std::string frontend_dist;
  // Plugin sections by exact name.
  std::map<std::string, nlohmann::ordered_json> plugins;
  // The source revision the program was built from (40 lowercase hex digits), if known.
  std::optional<std::string> commit;
};

// The built-in configuration of this program.
AppConfig built_in_config();

// The product name, or "Vantrelo" when the configuration has none.
std::string product_name_or_default(const AppConfig& config);

// A deep copy of the plugin section `name` (exact, case-sensitive match); null when absent.
nlohmann::ordered_json plugin_section(const AppConfig& config, const std::string& name);
// The same through the running application's registered configuration.
nlohmann::ordered_json plugin_section(framework::AppHandle& app, const std::string& name);

// Registers the built-in configuration as a shared state unless one is registered.
void register_config_state(framework::AppHandle& app);

}  // namespace shell

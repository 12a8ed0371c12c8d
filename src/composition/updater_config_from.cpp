/*
 * Copies the version, endpoints and public key from the shell's configuration; every other field
 * keeps its UpdaterConfig default.
 */
#include "composition/updater_config_from.h"

namespace composition {

commands::updater::UpdaterConfig updater_config_from(const shell::AppConfig& config) {
  commands::updater::UpdaterConfig out;
  out.current_version = config.version.empty() ? shell::kVersion : config.version;
  auto section = shell::plugin_section(config, "updater");
  // The version is already set, so this early return still carries it.
  if (!section.is_object()) return out;
  if (auto it = section.find("endpoints"); it != section.end() && it->is_array()) {
    for (const auto& e : *it) {
      // Non-string entries are dropped and order is kept: ["a", 5, "b"] gives a, b.
      if (e.is_string()) out.endpoints.push_back(e.get<std::string>());
    }
  }
  if (auto it = section.find("pubkey"); it != section.end() && it->is_string()) out.pubkey = it->get<std::string>();
  return out;
}

}  // namespace composition

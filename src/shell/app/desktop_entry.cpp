/*
 * Registers the executable as handler for each configured deep-link scheme, under the user's XDG
 * data and config folders.
 */
#include <cstdlib>

#include "platform/desktop_entry/desktop_entry.h"
#include "shell/app/desktop.h"

namespace shell {

void register_deep_links(Desktop& d) {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // An empty XDG variable counts as unset and falls back to the folder below HOME.
  std::filesystem::path data = data_home && *data_home ? data_home : std::filesystem::path(home ? home : "") / ".local/share";
  std::filesystem::path config = config_home && *config_home ? config_home : std::filesystem::path(home ? home : "") / ".config";
  for (const auto& scheme : d.deep_link_schemes) {
    platform::DesktopEntry entry{"vantrelo.desktop", product_name_or_default(*d.config), d.executable, scheme};
    auto r = platform::register_url_scheme(entry, data, config);
    // A failure is only logged, so the remaining schemes still get their turn.
    if (!r.ok()) log().warn("deep link registration failed: {}", r.error());
  }
}

}  // namespace shell

// The deep-link handler is the installed program's: a binary started from a build
// folder would otherwise take the `vantrelo:` links of the user's desktop at every
// start. It registers itself, with a launcher and icon of the user's own, only when
// asked. The installed program's launcher and icon come with the install; the program
// makes that launcher the link handler only where the desktop finds it (a data folder
// it searches). Installed elsewhere (a prefix such as /opt/vantrelo), a handler naming
// that launcher would be one the desktop cannot start, so the program writes the
// launcher and icon of the user's own instead, as a program asked to would.
#include <algorithm>
#include <cstdlib>

#include "platform/desktop_entry/desktop_entry.h"
#include "shell/startup/desktop.h"

namespace shell {

bool is_installed_binary(const std::filesystem::path& executable) {
  // An install puts the icon into <prefix>/share beside <prefix>/bin.
  const auto prefix = executable.parent_path().parent_path();
  std::error_code ec;
  return executable.parent_path().filename() == "bin" &&
         std::filesystem::is_regular_file(platform::scalable_icon_path(prefix / "share", std::string(kIconName)), ec);
}

void register_deep_links(Desktop& d) {
  const bool asked = std::find(d.args.begin() + (d.args.empty() ? 0 : 1), d.args.end(),
                               std::string(kRegisterDesktopEntryFlag)) != d.args.end();
  const bool installed = is_installed_binary(d.executable);
  if (!asked && !installed) {
    log().info("desktop entry not registered: {} is not an installed program (start it with {} to register it)",
               d.executable.string(), kRegisterDesktopEntryFlag);
    return;
  }
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const char* data_dirs = std::getenv("XDG_DATA_DIRS");
  std::filesystem::path data = data_home && *data_home ? data_home : std::filesystem::path(home ? home : "") / ".local/share";
  std::filesystem::path config = config_home && *config_home ? config_home : std::filesystem::path(home ? home : "") / ".config";
  bool own_launcher = asked;
  if (!asked) {
    const auto share = d.executable.parent_path().parent_path() / "share";
    const auto installed_entry = share / "applications" / std::string(kDesktopEntryFile);
    std::error_code ec;
    const bool entry_there = std::filesystem::is_regular_file(installed_entry, ec);
    if (!entry_there || !platform::is_searched_data_dir(share, platform::searched_data_dirs(data, data_dirs ? data_dirs : ""))) {
      own_launcher = true;
      log().info("the installed launcher {} is {}: writing the user's own launcher in {} instead",
                 installed_entry.string(),
                 entry_there ? "not in a folder the desktop searches (" + data.string() + " or XDG_DATA_DIRS)"
                             : std::string("missing"),
                 (data / "applications").string());
    }
  }
  for (const auto& scheme : d.deep_link_schemes) {
    platform::DesktopEntry entry{std::string(kDesktopEntryFile), product_name_or_default(*d.config), d.executable, scheme};
    entry.comment = d.config->package_description;
    entry.icon = d.icon_svg.empty() ? "" : std::string(kIconName);
    entry.icon_svg = d.icon_svg;
    entry.startup_wm_class = std::string(kWindowClass);
    // Otherwise the installed entry, in a folder the desktop searches, is the handler.
    auto r = own_launcher ? platform::register_url_scheme(entry, data, config)
                          : platform::set_default_url_handler(scheme, entry.file_name, config);
    if (!r.ok()) log().warn("deep link registration failed: {}", r.error());
  }
}

}  // namespace shell

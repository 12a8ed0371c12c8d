// The program's launcher and deep-link registration: a .desktop entry that starts
// this program (with the URL as its only argument when a link opens it), its icon in
// the user's icon theme folder, and the entry made the user's default handler of
// x-scheme-handler/<scheme>.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace platform {

struct DesktopEntry {
  std::string file_name;  // "vantrelo.desktop"
  std::string name;       // "Vantrelo"
  std::filesystem::path executable;
  std::string scheme;  // "vantrelo"
  std::string comment{};    // "Vantrelo desktop app"
  std::string icon{};       // the icon's theme name, "vantrelo"; none: no Icon line
  std::string icon_svg{};   // the scalable icon, written to the user's hicolor theme
  std::string startup_wm_class{};  // the class of the program's windows; none: no line
};

// Where an icon theme keeps a scalable application icon, below a data folder
// ("share" of a prefix, or $XDG_DATA_HOME).
std::filesystem::path scalable_icon_path(const std::filesystem::path& data_dir, const std::string& icon);

// The data folders in which the desktop looks for launcher entries and icons: the
// user's own ($XDG_DATA_HOME) first, then those of `xdg_data_dirs` (the value of
// XDG_DATA_DIRS, folders parted by ":"; unset or empty: /usr/local/share and /usr/share).
std::vector<std::filesystem::path> searched_data_dirs(const std::filesystem::path& data_home,
                                                      std::string_view xdg_data_dirs);

// Whether `data_dir` is one of `searched`, whatever the way each is written (a trailing
// slash, a link to it).
bool is_searched_data_dir(const std::filesystem::path& data_dir, const std::vector<std::filesystem::path>& searched);

// Writes $XDG_DATA_HOME/applications/<file_name>, the icon below
// $XDG_DATA_HOME/icons, and sets the default handler in $XDG_CONFIG_HOME/mimeapps.list,
// keeping the file's other lines. The files are replaced by rename.
base::Result<void, std::string> register_url_scheme(const DesktopEntry& entry, const std::filesystem::path& data_home,
                                                    const std::filesystem::path& config_home);

// Makes `file_name` the user's default handler of x-scheme-handler/<scheme> in
// $XDG_CONFIG_HOME/mimeapps.list, for an entry installed elsewhere.
base::Result<void, std::string> set_default_url_handler(const std::string& scheme, const std::string& file_name,
                                                        const std::filesystem::path& config_home);

// The entry's text; the Exec line quotes the program path as the desktop entry
// format asks.
std::string desktop_entry_text(const DesktopEntry& entry);

// mimeapps.list with `mime=file_name` set under [Default Applications].
std::string with_default_handler(const std::string& mimeapps, const std::string& mime, const std::string& file_name);

}  // namespace platform

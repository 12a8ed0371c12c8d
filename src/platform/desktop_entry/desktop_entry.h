// Deep-link registration: a .desktop entry that opens this program with the URL as
// its only argument, made the user's default handler of x-scheme-handler/<scheme>.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace platform {

struct DesktopEntry {
  std::string file_name;  // "vantrelo.desktop"
  std::string name;       // "Vantrelo"
  std::filesystem::path executable;
  std::string scheme;  // "vantrelo"
};

// Writes $XDG_DATA_HOME/applications/<file_name> and sets the default handler in
// $XDG_CONFIG_HOME/mimeapps.list, keeping the file's other lines. Both files are
// replaced by rename.
base::Result<void, std::string> register_url_scheme(const DesktopEntry& entry, const std::filesystem::path& data_home,
                                                    const std::filesystem::path& config_home);

// The entry's text; the Exec line quotes the program path as the desktop entry
// format asks.
std::string desktop_entry_text(const DesktopEntry& entry);

// mimeapps.list with `mime=file_name` set under [Default Applications].
std::string with_default_handler(const std::string& mimeapps, const std::string& mime, const std::string& file_name);

}  // namespace platform

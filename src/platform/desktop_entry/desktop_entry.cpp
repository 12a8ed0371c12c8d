/*
 * Builds the text of a desktop entry, writes it and its icon below the user's data folder, and
 * makes it the default handler of a URL scheme in mimeapps.list. The text functions touch no
 * files; writing goes through replace_file. register_url_scheme runs the whole sequence and ends
 * in set_default_url_handler, which also works alone for an entry that is already installed. The
 * data folder functions answer a separate question: whether the desktop would look in a given
 * folder.
 */
#include "platform/desktop_entry/desktop_entry.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kDefaultsGroup = "[Default Applications]";

// Writes a temporary file beside the target and renames it over the target, so a reader finds
// either the old content or the new, not a half-written file. The temporary file shares the
// target's folder because a rename cannot cross file systems, and the process id keeps two running
// processes from using the same name.
base::Result<void, std::string> replace_file(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  // The error is not read here: if the folder is missing, opening the temporary file fails and is
  // reported below.
  std::filesystem::create_directories(path.parent_path(), ec);
  auto tmp = path;
  tmp += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the test brings buffered write errors into the stream's state. The test also
    // catches a failed open, and the enclosing block closes the file before the rename.
    out.flush();
    if (!out) return base::Err("could not write " + tmp.string());
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return base::Err("could not replace " + path.string() + ": " + ec.message());
  }
  return base::Ok();
}

// A quoted Exec argument: ", `, $ and \ are escaped inside the quotes, and the
// string level doubles every backslash; % is written %%.
std::string exec_quote(const std::string& arg) {
  // Two passes, one for each level of escaping. An argument a$b becomes "a\$b" with its quotes in
  // the first pass and "a\\$b" in the second; a single backslash ends up as four.
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out += "\\\\";
    else if (c == '%') out += "%%";
    else out += c;
  }
  return out;
}

// A value of a localestring or string key: line breaks and tabs escaped, as the
// entry format reads them, and a leading blank kept.
std::string entry_value(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  // Only the first blank needs the escape, as it protects those after it: two blanks and "a"
  // become \s, one blank and "a".
  if (!out.empty() && out[0] == ' ') out = "\\s" + out.substr(1);
  return out;
}

}  // namespace

std::vector<std::filesystem::path> searched_data_dirs(const std::filesystem::path& data_home,
                                                      std::string_view xdg_data_dirs) {
  std::vector<std::filesystem::path> dirs{data_home};
  if (xdg_data_dirs.empty()) xdg_data_dirs = "/usr/local/share/:/usr/share/";
  while (!xdg_data_dirs.empty()) {
    const auto colon = xdg_data_dirs.find(':');
    // Without a colon, substr takes the whole rest, and the loop ends after this folder.
    const auto dir = xdg_data_dirs.substr(0, colon);
    // The XDG Base Directory rules take absolute paths only; a relative one is ignored.
    if (!dir.empty() && dir.front() == '/') dirs.emplace_back(std::string(dir));
    if (colon == std::string_view::npos) break;
    xdg_data_dirs.remove_prefix(colon + 1);
  }
  return dirs;
}

bool is_searched_data_dir(const std::filesystem::path& data_dir, const std::vector<std::filesystem::path>& searched) {
  std::error_code ec;
  // weakly_canonical resolves links in the part of the path that exists and accepts a missing
  // rest, so a folder that has not been created yet can still be compared.
  const auto wanted = std::filesystem::weakly_canonical(data_dir, ec);
  if (ec) return false;
  for (const auto& dir : searched) {
    const auto candidate = std::filesystem::weakly_canonical(dir, ec);
    // A candidate that cannot be resolved is passed over; the search goes on with the next.
    if (!ec && candidate == wanted) return true;
  }
  return false;
}

std::filesystem::path scalable_icon_path(const std::filesystem::path& data_dir, const std::string& icon) {
  return data_dir / "icons" / "hicolor" / "scalable" / "apps" / (icon + ".svg");
}

std::string desktop_entry_text(const DesktopEntry& e) {
  std::ostringstream s;
  s << "[Desktop Entry]\n"
    << "Type=Application\n"
    << "Name=" << entry_value(e.name) << "\n";
  if (!e.comment.empty()) s << "Comment=" << entry_value(e.comment) << "\n";
  if (!e.icon.empty()) s << "Icon=" << entry_value(e.icon) << "\n";
  // %u stays outside the quotes, since the desktop entry format does not expand field codes inside
  // a quoted argument.
  s << "Exec=" << exec_quote(e.executable.string()) << " %u\n"
    << "Terminal=false\n"
    << "StartupNotify=true\n";
  if (!e.startup_wm_class.empty()) s << "StartupWMClass=" << entry_value(e.startup_wm_class) << "\n";
  s << "Categories=Office;\n"
    << "MimeType=x-scheme-handler/" << e.scheme << ";\n";
  return s.str();
}

// Copies the list line by line and places the entry once: over the first line for this type in the
// defaults group, else at the end of that group, else in a new group at the end. Lines for the
// same type in other groups are left alone.
std::string with_default_handler(const std::string& mimeapps, const std::string& mime, const std::string& file_name) {
  std::istringstream in(mimeapps);
  std::ostringstream out;
  std::string line;
  bool in_defaults = false, seen_group = false, written = false;
  const std::string entry = mime + "=" + file_name;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      // The defaults group ends at this header without a line for the type, so the entry must go
      // out before the header does.
      if (in_defaults && !written) {
        out << entry << "\n";
        written = true;
      }
      in_defaults = line == kDefaultsGroup;
      seen_group = seen_group || in_defaults;
    } else if (in_defaults && line.rfind(mime + "=", 0) == 0) {
      // The first match is replaced and later ones in the group are dropped, which leaves a single
      // default. The "=" in the tested prefix keeps a scheme "foo" from matching a line for
      // "foobar".
      if (!written) out << entry << "\n";
      written = true;
      continue;
    }
    out << line << "\n";
  }
  // The defaults group was the last one, so no header followed to trigger the insertion above.
  if (in_defaults && !written) {
    out << entry << "\n";
    written = true;
  }
  if (!seen_group) out << kDefaultsGroup << "\n" << entry << "\n";
  return out.str();
}

base::Result<void, std::string> register_url_scheme(const DesktopEntry& entry, const std::filesystem::path& data_home,
                                                    const std::filesystem::path& config_home) {
  // The icon first: a launcher that appears finds it in place.
  if (!entry.icon.empty() && !entry.icon_svg.empty()) {
    TRY_VOID(replace_file(scalable_icon_path(data_home, entry.icon), entry.icon_svg));
  }
  // The entry is written before the default is set, so the list does not name a file that is still
  // to come.
  TRY_VOID(replace_file(data_home / "applications" / entry.file_name, desktop_entry_text(entry)));
  return set_default_url_handler(entry.scheme, entry.file_name, config_home);
}

base::Result<void, std::string> set_default_url_handler(const std::string& scheme, const std::string& file_name,
                                                        const std::filesystem::path& config_home) {
  auto list = config_home / "mimeapps.list";
  std::string current;
  // With no list yet, `current` stays empty and the new file holds just the group header and this
  // entry.
  if (std::ifstream in(list, std::ios::binary); in) {
    std::ostringstream s;
    s << in.rdbuf();
    current = s.str();
  }
  return replace_file(list, with_default_handler(current, "x-scheme-handler/" + scheme, file_name));
}

}  // namespace platform

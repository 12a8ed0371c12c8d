/*
 * Answers path questions as text operations on POSIX paths and maps folder names to directories.
 * The text commands follow no symbolic links and do not need the path to exist; resolve merely
 * asks for the working folder to start from. Joining and resolving both end in normalize_path,
 * while base name, directory name and extension start from the text without its trailing slashes.
 * resolve_directory finds its folder through known_folder and appends the optional rest by
 * joining.
 */
#include "shell/facilities/path_facility.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <glib.h>

namespace shell::facilities {

namespace {

using Json = nlohmann::ordered_json;
using framework::FacilityCall;
using framework::FacilityResult;

// An unset, empty or relative value gives the fallback; the XDG rules have relative paths ignored.
std::filesystem::path env_or(const char* var, const std::filesystem::path& fallback) {
  const char* v = std::getenv(var);
  return v && *v == '/' ? std::filesystem::path(v) : fallback;
}

// GLib owns the string, so it is copied and not freed. Null means the user has no such folder
// configured.
std::optional<std::filesystem::path> user_dir(GUserDirectory which) {
  const char* d = g_get_user_special_dir(which);
  if (!d) return std::nullopt;
  return std::filesystem::path(d);
}

// One entry that is not a string fails the whole list.
base::Result<std::vector<std::string>, std::string> paths_arg(const Json& args) {
  auto it = args.find("paths");
  if (it == args.end() || !it->is_array()) return base::Err(std::string("invalid args `paths`: expected a list of strings"));
  std::vector<std::string> out;
  for (const auto& p : *it) {
    if (!p.is_string()) return base::Err(std::string("invalid args `paths`: expected a list of strings"));
    out.push_back(p.get<std::string>());
  }
  return out;
}

// A later absolute part does not start again here, unlike in resolve: "/a" and "/b" become "/a//b"
// and then "/a/b". Empty parts are skipped, and an empty list gives ".".
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!out.empty() && out.back() != '/') out += '/';
    out += p;
  }
  return normalize_path(out);
}

// Keeps at least one character, so "/" and "//" both end as "/".
std::string trimmed(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

// "/a/b/" gives "b". The root has no name and gives the empty string.
std::string base_name(std::string_view path) {
  std::string t = trimmed(path);
  if (t == "/") return "";
  auto slash = t.rfind('/');
  return slash == std::string::npos ? t : t.substr(slash + 1);
}

// Only the last dot counts: "a.tar.gz" gives "gz", and a name ending in a dot gives the empty
// string.
std::string extension(std::string_view path) {
  std::string name = base_name(path);
  auto dot = name.rfind('.');
  // A leading dot names a hidden file, not an extension.
  return dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
}

}  // namespace

// Keeps a stack of parts that ".." pops. "/a/b/../c" pushes a and b, pops b and pushes c, giving
// "/a/c"; "../../a" stays as it is.
std::string normalize_path(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    auto next = path.find('/', i);
    if (next == std::string_view::npos) next = path.size();
    std::string_view part = path.substr(i, next - i);
    if (part == "..") {
      // Only a real name can be taken back; a ".." already kept means one more level up, so the
      // next one is added after it. At the root of an absolute path ".." is dropped, as nothing
      // lies above.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    // After the last part this lies past the size, which ends the loop.
    i = next + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

// Names are case-sensitive, and a returned folder is not checked for existence.
std::optional<std::filesystem::path> known_folder(std::string_view name, const platform::paths::AppDirs& dirs) {
  const std::filesystem::path home = g_get_home_dir();
  if (name == "home") return home;
  if (name == "config") return env_or("XDG_CONFIG_HOME", home / ".config");
  if (name == "data" || name == "localData") return env_or("XDG_DATA_HOME", home / ".local/share");
  if (name == "cache") return env_or("XDG_CACHE_HOME", home / ".cache");
  // The runtime folder has no fallback, so the result is none unless the variable holds an
  // absolute path.
  if (name == "runtime") {
    const char* v = std::getenv("XDG_RUNTIME_DIR");
    return v && *v == '/' ? std::optional<std::filesystem::path>(v) : std::nullopt;
  }
  if (name == "temp") return std::filesystem::path(g_get_tmp_dir());
  if (name == "desktop") return user_dir(G_USER_DIRECTORY_DESKTOP);
  if (name == "document") return user_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (name == "download") return user_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (name == "music" || name == "audio") return user_dir(G_USER_DIRECTORY_MUSIC);
  if (name == "picture") return user_dir(G_USER_DIRECTORY_PICTURES);
  if (name == "public") return user_dir(G_USER_DIRECTORY_PUBLIC_SHARE);
  if (name == "template") return user_dir(G_USER_DIRECTORY_TEMPLATES);
  if (name == "video") return user_dir(G_USER_DIRECTORY_VIDEOS);
  // Fonts live below the data folder and follow its variable: with XDG_DATA_HOME=/d the result is
  // "/d/fonts".
  if (name == "font") return env_or("XDG_DATA_HOME", home / ".local/share") / "fonts";
  if (name == "executable") return home / ".local/bin";
  if (name == "appLocalData" || name == "appData" || name == "appCache") return dirs.local;
  if (name == "appConfig") return dirs.roaming;
  if (name == "appLog") return platform::paths::logs_dir(dirs);
  if (name == "resource") {
    std::error_code ec;
    // The link names the running program, so the resources are found beside it whatever the
    // working folder is.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe.parent_path() / "resources";
  }
  return std::nullopt;
}

void register_path_facility(framework::FacilityRouter& router, platform::paths::AppDirs dirs) {
  // Wraps a function of one path into a handler that fetches the "path" argument and passes on the
  // error if it is not usable.
  auto one = [&](const char* name, auto f) {
    router.add_sync(name, [f](FacilityCall& call) -> FacilityResult {
      auto path = framework::string_arg(call.args, "path");
      if (!path.ok()) return base::Err(path.error());
      return f(*path);
    });
  };
  one("plugin:path|basename", [](const std::string& p) -> FacilityResult { return Json(base_name(p)); });
  one("plugin:path|dirname", [](const std::string& p) -> FacilityResult {
    // "/a/b/" gives "/a", "/a" gives "/" and a bare "a" gives ".".
    std::string t = trimmed(p);
    auto slash = t.rfind('/');
    if (slash == std::string::npos) return Json(".");
    return Json(slash == 0 ? "/" : t.substr(0, slash));
  });
  one("plugin:path|extname", [](const std::string& p) -> FacilityResult { return Json(extension(p)); });
  one("plugin:path|is_absolute", [](const std::string& p) -> FacilityResult { return Json(!p.empty() && p[0] == '/'); });
  one("plugin:path|normalize", [](const std::string& p) -> FacilityResult { return Json(normalize_path(p)); });
  router.add_sync("plugin:path|join", [](FacilityCall& call) -> FacilityResult {
    auto parts = paths_arg(call.args);
    if (!parts.ok()) return base::Err(parts.error());
    return Json(join(*parts));
  });
  // Like joining, where a later absolute part starts again, from the working folder.
  router.add_sync("plugin:path|resolve", [](FacilityCall& call) -> FacilityResult {
    auto parts = paths_arg(call.args);
    if (!parts.ok()) return base::Err(parts.error());
    std::error_code ec;
    std::string out = std::filesystem::current_path(ec).string();
    for (const auto& p : *parts) {
      if (p.empty()) continue;
      // An absolute part throws away what was gathered: from "/w", the parts "a", "/b" and "c"
      // give "/b/c".
      out = p.front() == '/' ? p : out + "/" + p;
    }
    return Json(normalize_path(out));
  });
  router.add_sync("plugin:path|resolve_directory", [dirs](FacilityCall& call) -> FacilityResult {
    auto name = framework::string_arg(call.args, "directory");
    if (!name.ok()) return base::Err(name.error());
    auto folder = known_folder(*name, dirs);
    if (!folder) return base::Err("unknown path: the folder `" + *name + "` is not known here");
    auto rest = call.args.find("path");
    // Without a further path the folder is returned as it is, not normalized.
    if (rest == call.args.end() || rest->is_null()) return Json(folder->string());
    if (!rest->is_string()) return base::Err(std::string("invalid args `path`: expected a string"));
    // Joined, not resolved, so a leading "/" in the rest still lands below the folder: "/home/u"
    // and "/x" give "/home/u/x".
    return Json(join({folder->string(), rest->get<std::string>()}));
  });
}

}  // namespace shell::facilities

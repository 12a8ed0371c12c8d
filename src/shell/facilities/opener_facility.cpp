/*
 * Registers two commands, one opening a URL and one revealing a file, each as a handler plus a
 * function that yields the text checked against the scope. The handlers reach the desktop only
 * through the two OpenerLaunch functions, and desktop_opener supplies those built on GIO and the
 * session bus. The reveal command uses file_uri both for the check and for the launch, so the two
 * see a path in the same form.
 */
#include "shell/facilities/opener_facility.h"

#include <filesystem>
#include <system_error>

#include <gio/gio.h>

#include "shell/facilities/gerror_text.h"

namespace shell::facilities {

namespace {

using Json = nlohmann::ordered_json;
using framework::FacilityCall;
using framework::FacilityResult;

// Bounds the blocking D-Bus call in show_item, which fails with an error once this time is up.
constexpr int kFileManagerTimeoutMs = 5000;

std::string file_uri(const std::filesystem::path& path) {
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

}  // namespace

OpenerLaunch desktop_opener() {
  OpenerLaunch launch;
  launch.open_uri = [](const std::string& uri) -> base::Result<void, std::string> {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return base::Err(take_gerror_text(error, "unknown error"));
    return base::Ok();
  };
  launch.show_item = [](const std::string& uri) -> base::Result<void, std::string> {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) return base::Err(take_gerror_text(error, "unknown error"));
    // The "^as" format reads a null-terminated array, hence the closing nullptr. The call consumes
    // the floating variant, so nothing frees it here.
    const char* uris[] = {uri.c_str(), nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs,
        nullptr, &error);
    // Dropped before the reply is looked at, so that both outcomes release it.
    g_object_unref(bus);
    if (!reply) return base::Err(take_gerror_text(error, "unknown error"));
    g_variant_unref(reply);
    return base::Ok();
  };
  return launch;
}

void register_opener_facility(framework::FacilityRouter& router, OpenerLaunch launch) {
  // The router checks the URL against the opener's scope before this runs.
  router.add_sync(
      "plugin:opener|open_url",
      [launch](FacilityCall& call) -> FacilityResult {
        auto url = framework::string_arg(call.args, "url");
        if (!url.ok()) return base::Err(url.error());
        auto opened = launch.open_uri(*url);
        if (!opened.ok()) return base::Err("failed to open " + *url + ": " + opened.error());
        return Json(nullptr);
      },
      [](const Json& args) -> std::optional<std::string> {
        auto it = args.find("url");
        // A missing URL is checked as the empty one, which no scope allows.
        return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
      });
  // The path is checked as its file URL, like any other item the opener hands out.
  router.add_sync(
      "plugin:opener|reveal_item_in_dir",
      [launch](FacilityCall& call) -> FacilityResult {
        auto path = framework::string_arg(call.args, "path");
        if (!path.ok()) return base::Err(path.error());
        std::filesystem::path p(*path);
        std::error_code ec;
        // With an error code, a path that cannot be examined counts as missing instead of
        // throwing.
        if (!p.is_absolute() || !std::filesystem::exists(p, ec)) return base::Err("the path does not exist: " + *path);
        auto shown = launch.show_item(file_uri(p));
        if (!shown.ok()) return base::Err("failed to show " + *path + ": " + shown.error());
        return Json(nullptr);
      },
      [](const Json& args) -> std::optional<std::string> {
        auto it = args.find("path");
        if (it == args.end() || !it->is_string()) return std::string();
        std::filesystem::path p(it->get<std::string>());
        // A relative path has no file URL and is checked as the empty one, just like a missing
        // path.
        return p.is_absolute() ? file_uri(p) : std::string();
      });
}

}  // namespace shell::facilities

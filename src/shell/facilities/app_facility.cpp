/*
 * Answers the page's questions about the program and keeps its application-event listeners.
 * register_app_facility adds synchronous handlers: some read the shared AppConfig when called,
 * others return fixed values or look at the executable's path. The two listener handlers share one
 * AppListeners object, kept alive by the shared pointer each captures.
 */
#include "shell/facilities/app_facility.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "framework/core/channel.h"
#include "shell/config/app_config.h"

namespace shell::facilities {

namespace {

using Json = nlohmann::ordered_json;
using framework::FacilityCall;
using framework::FacilityResult;

// Without a bound, a page that registers and never removes would grow the map for as long as the
// program runs.
constexpr std::size_t kMaxAppListeners = 1000;

// "deb" when the program runs from the system's folders (a Debian package puts it
// there), none when it runs from elsewhere (a build folder, an unpacked archive).
Json bundle_type() {
  std::error_code ec;
  // The error_code overload reports a failed read through ec instead of throwing; that case
  // answers null, as does a path such as /opt/x/app.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.string().starts_with("/usr/")) return "deb";
  return nullptr;
}

// Application-event listeners the page registered: the desktop sends none of the
// mobile platforms' application events, so they are only held until removed.
class AppListeners {
 public:
  bool add(std::string event, std::uint32_t channel) {
    std::lock_guard lock(mutex_);
    // With 1000 held the next one is refused and the map is unchanged. The same event and channel
    // may be added twice and then count twice.
    if (count_ >= kMaxAppListeners) return false;
    ++count_;
    listeners_.emplace(std::move(event), channel);
    return true;
  }
  // Removes at most one match, so a pair registered twice needs two removals; an unknown pair is
  // ignored.
  void remove(const std::string& event, std::uint32_t channel) {
    std::lock_guard lock(mutex_);
    for (auto [it, end] = listeners_.equal_range(event); it != end; ++it) {
      if (it->second == channel) {
        // erase invalidates the iterator, so the method must return here rather than step on.
        listeners_.erase(it);
        --count_;
        return;
      }
    }
  }

 private:
  std::mutex mutex_;
  std::multimap<std::string, std::uint32_t> listeners_;
  // Equals listeners_.size(); both change together under mutex_.
  std::size_t count_ = 0;
};

base::Result<std::pair<std::string, std::uint32_t>, std::string> listener_args(const Json& args) {
  auto event = framework::string_arg(args, "event");
  if (!event.ok()) return base::Err(event.error());
  auto handler = framework::string_arg(args, "handler");
  auto id = handler.ok() ? framework::Channel::parse_reference(*handler) : std::nullopt;
  // A handler that could not be read and one that parse_reference refused end in this same
  // message, while a bad event passes on its own error.
  if (!id) return base::Err(std::string("invalid args `handler`: expected a channel"));
  return std::pair<std::string, std::uint32_t>{*event, *id};
}

}  // namespace

void register_app_facility(framework::FacilityRouter& router) {
  // Makes a handler from a field reader. The reader is captured by value because this function has
  // returned by the time calls come, and AppConfig is looked up on each call, so it need not be
  // registered yet here.
  auto config = [](auto field) {
    return [field](FacilityCall& call) -> FacilityResult { return Json(field(call.app.state<AppConfig>())); };
  };
  router.add_sync("plugin:app|name", config([](const AppConfig& c) { return product_name_or_default(c); }));
  router.add_sync("plugin:app|identifier", config([](const AppConfig& c) { return c.identifier; }));
  router.add_sync("plugin:app|version", config([](const AppConfig& c) { return c.version; }));
  router.add_sync("plugin:app|framework_version",
                  [](FacilityCall&) -> FacilityResult { return Json(std::string(kFrameworkVersion)); });
  router.add_sync("plugin:app|bundle_type", [](FacilityCall&) -> FacilityResult { return bundle_type(); });
  router.add_sync("plugin:app|supports_multiple_windows", [](FacilityCall&) -> FacilityResult { return Json(true); });
  auto listeners = std::make_shared<AppListeners>();
  router.add_sync("plugin:app|register_listener", [listeners](FacilityCall& call) -> FacilityResult {
    auto args = listener_args(call.args);
    if (!args.ok()) return base::Err(args.error());
    if (!listeners->add(args->first, args->second)) return base::Err(std::string("too many listeners"));
    return Json(nullptr);
  });
  router.add_sync("plugin:app|remove_listener", [listeners](FacilityCall& call) -> FacilityResult {
    auto args = listener_args(call.args);
    if (!args.ok()) return base::Err(args.error());
    listeners->remove(args->first, args->second);
    return Json(nullptr);
  });
}

}  // namespace shell::facilities

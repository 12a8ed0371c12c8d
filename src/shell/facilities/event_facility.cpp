/*
 * Serves the page's event commands: emitting checks the arguments and hands the event to the app,
 * while listening keeps a native listener on the page's behalf. A listen call turns the page's
 * handler into a channel, and the native listener then sends each event it receives down that
 * channel. The number that listen answers is the one unlisten expects as eventId. Those two
 * commands share one mutex-guarded set, which their handlers own, so it outlives the registration
 * call.
 */
#include "shell/facilities/event_facility.h"

#include <map>
#include <mutex>

#include "framework/core/channel.h"

namespace shell::facilities {

namespace {

using Json = nlohmann::ordered_json;
using framework::FacilityCall;
using framework::FacilityResult;

// A page cannot hold more listeners than this at once.
constexpr std::size_t kMaxPageListeners = 10000;

// The page's listeners, each a native listener that forwards to the page's channel.
class PageListeners {
 public:
  std::optional<std::uint64_t> add(framework::AppHandle& app, std::string event, framework::Channel channel) {
    std::lock_guard lock(mutex_);
    // With 10000 listeners held the next is refused before anything is registered; removing one
    // makes room again.
    if (ids_.size() >= kMaxPageListeners) return std::nullopt;
    // The lock stays held across listen and the insert below, so remove cannot run between them
    // and miss a listener that is already live. The closure owns a copy of the channel.
    auto id = app.listen(event, [channel](std::string_view name, const Json& payload) {
      channel.send(Json{{"event", std::string(name)}, {"payload", payload}});
    });
    ids_[id] = std::move(event);
    return id;
  }
  bool remove(framework::AppHandle& app, std::uint64_t id) {
    std::lock_guard lock(mutex_);
    // Erasing first proves that the number came from add: the number of some other native
    // listener, or one already removed, gives false and never reaches unlisten.
    if (ids_.erase(id) == 0) return false;
    app.unlisten(id);
    return true;
  }

 private:
  std::mutex mutex_;
  std::map<std::uint64_t, std::string> ids_;
};

// Event names are what listeners match on: letters, digits and "-/:_".
bool valid_event_name(const std::string& name) {
  // The length is counted in bytes, 1 to 256. "menu:open-1" passes, while "menu open" fails on the
  // space.
  if (name.empty() || name.size() > 256) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

base::Result<std::string, std::string> event_arg(const Json& args) {
  auto event = framework::string_arg(args, "event");
  if (!event.ok()) return event;
  if (!valid_event_name(*event)) return base::Err(std::string("invalid args `event`: not a valid event name"));
  return event;
}

Json payload_of(const Json& args) {
  auto it = args.find("payload");
  return it == args.end() ? Json(nullptr) : *it;
}

}  // namespace

void register_event_facility(framework::FacilityRouter& router) {
  auto listeners = std::make_shared<PageListeners>();
  router.add_sync("plugin:event|emit", [](FacilityCall& call) -> FacilityResult {
    auto event = event_arg(call.args);
    if (!event.ok()) return base::Err(event.error());
    call.app.emit(*event, payload_of(call.args));
    return Json(nullptr);
  });
  router.add_sync("plugin:event|emit_to", [](FacilityCall& call) -> FacilityResult {
    auto event = event_arg(call.args);
    if (!event.ok()) return base::Err(event.error());
    auto target = framework::string_arg(call.args, "target");
    if (!target.ok()) return base::Err(target.error());
    call.app.emit_to(*target, *event, payload_of(call.args));
    return Json(nullptr);
  });
  router.add_sync("plugin:event|listen", [listeners](FacilityCall& call) -> FacilityResult {
    auto event = event_arg(call.args);
    if (!event.ok()) return base::Err(event.error());
    auto handler = framework::string_arg(call.args, "handler");
    // A handler that is not text and a text that is no channel reference both end as nullopt here
    // and share one error.
    auto id = handler.ok() ? framework::Channel::parse_reference(*handler) : std::nullopt;
    if (!id) return base::Err(std::string("invalid args `handler`: expected a channel"));
    auto added = listeners->add(call.app, *event, framework::Channel(*id, call.message.webview));
    if (!added) return base::Err(std::string("too many listeners"));
    return Json(*added);
  });
  router.add_sync("plugin:event|unlisten", [listeners](FacilityCall& call) -> FacilityResult {
    auto it = call.args.find("eventId");
    if (it == call.args.end() || !it->is_number_unsigned()) {
      return base::Err(std::string("invalid args `eventId`: expected a listener number"));
    }
    // The result is ignored, so an unknown or already removed number also answers null.
    listeners->remove(call.app, it->get<std::uint64_t>());
    return Json(nullptr);
  });
}

}  // namespace shell::facilities

/*
 * Holds a program's runtime, shared states, web views and native listeners, and passes events on
 * to the last two. Both ways of emitting share one delivery routine, which turns the payload into
 * text once for the views and then hands listeners the JSON value itself. Views and listeners have
 * a mutex each, held while a list is copied or changed but not while a view or listener is called.
 */
#include "framework/core/app_handle.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "framework/core/invoke.h"
#include "framework/core/webview.h"

namespace framework {

AppHandle::AppHandle(Runtime::Options options) : runtime_(options) {}

AppHandle::~AppHandle() { shutdown(); }

// The destructor calls this again after an explicit shutdown, so both steps must bear being
// repeated.
void AppHandle::shutdown() {
  runtime_.shutdown();
  states_.clear();
}

void AppHandle::add_webview(std::shared_ptr<Webview> webview) {
  std::lock_guard lock(webviews_mutex_);
  webviews_.push_back(std::move(webview));
}

std::shared_ptr<Webview> AppHandle::webview(std::string_view label) const {
  std::lock_guard lock(webviews_mutex_);
  // The first match wins, so of two views with the same label the later one is not reachable here.
  for (const auto& w : webviews_) {
    if (w->label() == label) return w;
  }
  return nullptr;
}

std::vector<std::shared_ptr<Webview>> AppHandle::webviews() const {
  std::lock_guard lock(webviews_mutex_);
  return webviews_;
}

void AppHandle::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  deliver(nullptr, event, payload);
}

void AppHandle::emit_to(std::string_view target, std::string_view event, const nlohmann::ordered_json& payload) {
  std::string label(target);
  deliver(&label, event, payload);
}

std::uint64_t AppHandle::listen(std::string event, EventListener listener) {
  std::lock_guard lock(listeners_mutex_);
  std::uint64_t id = next_listener_++;
  // Held by shared pointer so that a delivery under way can still call the function after its
  // entry is removed.
  listeners_.push_back({id, std::move(event), std::make_shared<EventListener>(std::move(listener))});
  return id;
}

// A delivery that has already copied its listeners may still call this one after the removal; an
// unknown id changes nothing.
void AppHandle::unlisten(std::uint64_t id) {
  std::lock_guard lock(listeners_mutex_);
  std::erase_if(listeners_, [&](const Listener& l) { return l.id == id; });
}

void AppHandle::deliver(const std::string* target, std::string_view event, const nlohmann::ordered_json& payload) {
  // The copied list keeps each view alive through the loop.
  std::vector<std::shared_ptr<Webview>> targets = webviews();
  std::string text = to_compact_json(payload);
  for (const auto& w : targets) {
    if (target && w->label() != *target) continue;
    try {
      w->deliver_event(event, text);
    } catch (...) {
      // An event that cannot be delivered is dropped; emitting never fails a command.
    }
  }
  std::vector<std::shared_ptr<EventListener>> native;
  {
    std::lock_guard lock(listeners_mutex_);
    for (const auto& l : listeners_) {
      if (l.event == event) native.push_back(l.fn);
    }
  }
  // Called outside the lock, so a listener may listen or unlisten.
  for (const auto& fn : native) {
    // Caught per listener, so one that throws does not keep the rest from running.
    try {
      (*fn)(event, payload);
    } catch (...) {
    }
  }
}

}  // namespace framework

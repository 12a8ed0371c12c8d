// AppHandle: the running program as commands see it: its shared states, its runtime
// and its web views (for events).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "framework/core/runtime.h"
#include "framework/core/state_registry.h"

namespace framework {

class Webview;

class AppHandle {
 public:
  explicit AppHandle(Runtime::Options options = {});
  ~AppHandle();
  AppHandle(const AppHandle&) = delete;
  AppHandle& operator=(const AppHandle&) = delete;

  Runtime& runtime() { return runtime_; }

  template <typename T>
  bool manage(std::shared_ptr<T> value) {
    return states_.manage<T>(std::move(value));
  }
  // The registered state of type T. Start-up registers every state before the first
  // call can arrive, so a missing one is a programming error.
  template <typename T>
  T& state() {
    auto value = states_.try_get<T>();
    if (!value) throw std::logic_error("state not managed");
    return *value;
  }
  template <typename T>
  std::shared_ptr<T> state_ptr() {
    return states_.try_get<T>();
  }

  void add_webview(std::shared_ptr<Webview> webview);
  std::shared_ptr<Webview> webview(std::string_view label) const;
  std::vector<std::shared_ptr<Webview>> webviews() const;

  // Sends an event to every web view and to the native listeners. Never fails: a
  // view that cannot take it drops it.
  void emit(std::string_view event, const nlohmann::ordered_json& payload);
  // The same, to the web view labelled `target` only (and the native listeners).
  void emit_to(std::string_view target, std::string_view event, const nlohmann::ordered_json& payload);

  // Native listeners: called on the emitting thread with the event's payload.
  using EventListener = std::function<void(std::string_view event, const nlohmann::ordered_json& payload)>;
  std::uint64_t listen(std::string event, EventListener listener);
  void unlisten(std::uint64_t id);

  // Ends the runtime's threads; states are released after.
  void shutdown();

 private:
  Runtime runtime_;
  StateRegistry states_;
  void deliver(const std::string* target, std::string_view event, const nlohmann::ordered_json& payload);

  mutable std::mutex webviews_mutex_;
  std::vector<std::shared_ptr<Webview>> webviews_;
  struct Listener {
    std::uint64_t id;
    std::string event;
    std::shared_ptr<EventListener> fn;
  };
  std::mutex listeners_mutex_;
  std::vector<Listener> listeners_;
  std::uint64_t next_listener_ = 1;
};

}  // namespace framework

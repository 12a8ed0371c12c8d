// Webview: what the core knows of one embedded browser view. The GTK adapter, the
// headless command runner and the tests each provide one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace framework {

class Webview {
 public:
  virtual ~Webview() = default;
  virtual std::string label() const = 0;
  // The label of the window the view belongs to; empty when it has none.
  virtual std::string window_label() const = 0;
  // Delivers one channel message (compact JSON) to the page's callback `id`.
  // Called from any thread; implementations hand it to their own thread.
  virtual void deliver_channel_message(std::uint32_t id, std::string json) = 0;
  // Back-pressure of channel `id`: whether its queued messages leave room for more,
  // and a call-back (once) for when they do. A view that queues nothing always has room.
  virtual bool channel_has_room(std::uint32_t /*id*/) { return true; }
  virtual void when_channel_has_room(std::uint32_t /*id*/, std::function<void()> resume) { resume(); }
  // Delivers an event (compact JSON payload) to the page's listeners.
  virtual void deliver_event(std::string_view event, std::string json) = 0;
};

}  // namespace framework

// Webview: what the core knows of one embedded browser view. The GTK adapter, the
// headless command runner and the tests each provide one.
#pragma once

#include <cstdint>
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
  // Delivers an event (compact JSON payload) to the page's listeners.
  virtual void deliver_event(std::string_view event, std::string json) = 0;
};

}  // namespace framework

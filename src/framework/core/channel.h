// Channel: a callback channel the page passed to a command ("__CHANNEL__:<id>").
//
// A channel stays bound to the webview that made the call and outlives the call: a
// command body may keep it and send on it until its work ends. Sending to a webview
// that has gone away is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace framework {

class Webview;

inline constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

class Channel {
 public:
  Channel(std::uint32_t id, std::weak_ptr<Webview> webview) : id_(id), webview_(std::move(webview)) {}

  std::uint32_t id() const { return id_; }
  // Sends one message; false when the webview is gone.
  bool send(const nlohmann::ordered_json& message) const;
  bool send_text(std::string json) const;

  // Back-pressure: whether the page has taken enough of what was sent to take more
  // (true once the webview is gone: send then fails and the sender stops), and a
  // call-back for when it has. Sending never blocks and never drops; a sender that
  // produces without bound asks first and waits.
  bool has_room() const;
  // Calls `resume` once, at once when there is room, else from the thread that frees it.
  void when_room(std::function<void()> resume) const;

  // Parses "__CHANNEL__:<u32 decimal>", one leading "+" allowed; none for anything else.
  static std::optional<std::uint32_t> parse_reference(std::string_view text);

 private:
  std::uint32_t id_;
  std::weak_ptr<Webview> webview_;
};

}  // namespace framework

// The events of one proxied provider request and the sink they are sent to.
//
// Each event is one compact JSON object whose first key "type" names it: "status" (the
// response head), "chunk" (one piece of the body as received), "done", "error", and
// "queued" (the request waits for a slot of its upstream behind `ahead` others).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace commands::ai {

// The channel to the calling webview. send() answers false once the channel no longer
// takes events (the interface closed it); the request then stops without reporting.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual bool send(const nlohmann::ordered_json& event) = 0;
  // Back-pressure of the page: whether it takes more now, and a call-back (once, on any
  // thread, at once when there is room) for when it does.
  virtual bool has_room() { return true; }
  virtual void when_room(std::function<void()> resume) { resume(); }
};

struct AiStreamEvent {
  static nlohmann::ordered_json status(long status, const std::map<std::string, std::string>& headers);
  static nlohmann::ordered_json chunk(const char* bytes, std::size_t size);
  static nlohmann::ordered_json done();
  static nlohmann::ordered_json error(std::string_view message);
  static nlohmann::ordered_json queued(std::size_t ahead);
};

}  // namespace commands::ai

// JSON forms of the proxy's stream events.
#include "commands/ai/ai_stream_event.h"

namespace commands::ai {

using nlohmann::ordered_json;

// Headers come out sorted by name, one value each, because the map is walked in key order.
// ordered_json keeps insertion order, so "type" has to be set before the other keys to stay first.
ordered_json AiStreamEvent::status(long status, const std::map<std::string, std::string>& headers) {
  ordered_json event = ordered_json::object();
  event["type"] = "status";
  event["status"] = status;
  ordered_json fields = ordered_json::object();
  for (const auto& [name, value] : headers) fields[name] = value;
  event["headers"] = std::move(fields);
  return event;
}

ordered_json AiStreamEvent::chunk(const char* bytes, std::size_t size) {
  ordered_json array = ordered_json::array();
  array.get_ref<ordered_json::array_t&>().reserve(size);
  // The cast keeps the numbers in 0 to 255. Where char is signed, a byte 0xFF would otherwise go
  // out as -1 and not as 255, and multi-byte text would reach the page damaged.
  for (std::size_t i = 0; i < size; ++i) array.push_back(static_cast<std::uint8_t>(bytes[i]));
  ordered_json event = ordered_json::object();
  event["type"] = "chunk";
  event["bytes"] = std::move(array);
  return event;
}

ordered_json AiStreamEvent::done() {
  ordered_json event = ordered_json::object();
  event["type"] = "done";
  return event;
}

ordered_json AiStreamEvent::error(std::string_view message) {
  ordered_json event = ordered_json::object();
  event["type"] = "error";
  event["message"] = std::string(message);
  return event;
}

ordered_json AiStreamEvent::queued(std::size_t ahead) {
  ordered_json event = ordered_json::object();
  event["type"] = "queued";
  event["ahead"] = ahead;
  return event;
}

}  // namespace commands::ai

// The events of the column-cache commands on their `onEvent` channel, and where the
// commands send them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "columnar/columnar_error.h"

namespace columnar::commands {

struct ProgressEvent {
  std::string attribute;
  std::uint64_t fetched_bytes = 0;
  std::optional<std::uint64_t> total_bytes;
};
struct AttributeCompleteEvent {
  std::string attribute;
  std::uint64_t bytes = 0;
  bool from_cache = false;
  bool empty = false;
};
struct ColumnChangedEvent {
  std::string attribute;
  std::optional<std::string> etag;
};
struct GenerationCompleteEvent {
  std::int64_t export_version = 0;
};
struct SyncErrorEvent {
  std::optional<std::string> attribute;
  std::string kind;
  std::string message;
};
using ColumnarEvent =
    std::variant<ProgressEvent, AttributeCompleteEvent, ColumnChangedEvent, GenerationCompleteEvent, SyncErrorEvent>;

// "type" first, then the variant's members; absent optionals are left out.
nlohmann::ordered_json columnar_event_json(const ColumnarEvent& event);

// Delivers one event; a failed delivery is the sink's own business.
using EventSink = std::function<void(const ColumnarEvent&)>;

// "empty", "urlExpired", "offline", "io" or "http".
std::string fetch_error_kind_name(const ColumnarError& error);

}  // namespace columnar::commands

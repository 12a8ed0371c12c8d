/*
 * Turns each column event into the JSON object sent to the interface and gives errors the kind
 * names used there. std::visit picks the ToJson overload for the event's type, so a new
 * alternative of the variant needs an overload before this compiles.
 */
#include "columnar/commands/columnar_event.h"

namespace columnar::commands {
namespace {

using nlohmann::ordered_json;

struct ToJson {
  ordered_json operator()(const ProgressEvent& e) const {
    ordered_json out{{"type", "progress"}, {"attribute", e.attribute}, {"fetchedBytes", e.fetched_bytes}};
    if (e.total_bytes) out["totalBytes"] = *e.total_bytes;
    return out;
  }
  ordered_json operator()(const AttributeCompleteEvent& e) const {
    return ordered_json{{"type", "attributeComplete"}, {"attribute", e.attribute}, {"bytes", e.bytes},
                        {"fromCache", e.from_cache},   {"empty", e.empty}};
  }
  ordered_json operator()(const ColumnChangedEvent& e) const {
    ordered_json out{{"type", "columnChanged"}, {"attribute", e.attribute}};
    if (e.etag) out["etag"] = *e.etag;
    return out;
  }
  ordered_json operator()(const GenerationCompleteEvent& e) const {
    return ordered_json{{"type", "generationComplete"}, {"exportVersion", e.export_version}};
  }
  ordered_json operator()(const SyncErrorEvent& e) const {
    // ordered_json keeps insertion order, so the keys come out as type, attribute when present,
    // kind, message.
    ordered_json out{{"type", "syncError"}};
    if (e.attribute) out["attribute"] = *e.attribute;
    out["kind"] = e.kind;
    out["message"] = e.message;
    return out;
  }
};

}  // namespace

nlohmann::ordered_json columnar_event_json(const ColumnarEvent& event) { return std::visit(ToJson{}, event); }

// SyncErrorEvent carries this name as its kind; it should stay equal to the kind that to_ipc_error
// gives the same error.
std::string fetch_error_kind_name(const ColumnarError& error) {
  using K = ColumnarError::Kind;
  switch (error.kind) {
    case K::Empty: return "empty";
    case K::UrlExpired: return "urlExpired";
    case K::Offline: return "offline";
    case K::Io: return "io";
    case K::Http: return "http";
    case K::Sqlite: return "sqlite";
    case K::Lock: return "lock";
  }
  // Reached only by a value outside the enum.
  return "io";
}

}  // namespace columnar::commands

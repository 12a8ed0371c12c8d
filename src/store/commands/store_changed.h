// The change notice `store://changed`: which research database changed (if one did)
// and whether the registry's listing may have changed. Sent after the store's locks
// are released and the change is committed.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace framework {
class AppHandle;
}

namespace store::commands {

inline constexpr const char* kStoreChangedEvent = "store://changed";

struct StoreChanged {
  std::optional<std::string> db;  // left out of the JSON when absent, never null
  bool registry = false;
  bool operator==(const StoreChanged&) const = default;
};

nlohmann::ordered_json store_changed_json(const StoreChanged& change);

// How a body announces a change; the command table sends it to every window.
using ChangeEmitter = std::function<void(const StoreChanged&)>;

// Sends the notice to every window; a failure to send is dropped.
void emit_store_changed(framework::AppHandle& app, const StoreChanged& change);

}  // namespace store::commands

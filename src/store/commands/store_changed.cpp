// The store's change notice.
#include "store/commands/store_changed.h"

#include "framework/core/app_handle.h"

namespace store::commands {

nlohmann::ordered_json store_changed_json(const StoreChanged& change) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  if (change.db) out["db"] = *change.db;
  out["registry"] = change.registry;
  return out;
}

void emit_store_changed(framework::AppHandle& app, const StoreChanged& change) {
  try {
    app.emit(kStoreChangedEvent, store_changed_json(change));
  } catch (const std::exception&) {
    // The command has succeeded; a notice that cannot be sent changes nothing of that.
  }
}

}  // namespace store::commands

#include "shell/facilities/deep_link_facility.h"

#include "shell/commands/current_deep_link.h"

namespace shell::facilities {

void register_deep_link_facility(framework::FacilityRouter& router) {
  // A one-element list, or null before any link arrived.
  router.add_sync(kGetCurrentDeepLinkCommand, [](framework::FacilityCall& call) -> framework::FacilityResult {
    auto link = call.app.state<CurrentDeepLink>().get();
    if (!link) return nlohmann::ordered_json(nullptr);
    return nlohmann::ordered_json::array({*link});
  });
}

}  // namespace shell::facilities

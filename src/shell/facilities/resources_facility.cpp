/*
 * Registers the command by which the page closes a resource through its number; a number the table
 * cannot close is answered with an error.
 */
#include "shell/facilities/resources_facility.h"

#include "shell/facilities/facility_window.h"

namespace shell::facilities {

void register_resources_facility(framework::FacilityRouter& router) {
  router.add_sync("plugin:resources|close", [](FacilityCall& call) -> FacilityResult {
    auto rid = rid_arg(call.args);
    if (!rid.ok()) return base::Err(rid.error());
    if (!resources(call.app).close(*rid)) return base::Err("resource " + std::to_string(*rid) + " not found");
    return Json(nullptr);
  });
}

}  // namespace shell::facilities

// The event facility: the page emits events (to everyone or to one view) and listens
// for them. Emitted events reach every view's listeners and the native listeners of
// the AppHandle; a page listener is a channel the page passed with `handler`.
#pragma once

#include "framework/core/facility_router.h"

namespace shell::facilities {

void register_event_facility(framework::FacilityRouter& router);

}  // namespace shell::facilities

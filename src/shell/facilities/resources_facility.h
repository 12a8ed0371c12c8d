// The resources facility: the page lets go of an object it holds by number.
#pragma once

#include "framework/core/facility_router.h"

namespace shell::facilities {

void register_resources_facility(framework::FacilityRouter& router);

}  // namespace shell::facilities

// The deep-link facility: the URL the program was opened with (or last handed).
#pragma once

#include "framework/core/facility_router.h"

namespace shell::facilities {

void register_deep_link_facility(framework::FacilityRouter& router);

}  // namespace shell::facilities

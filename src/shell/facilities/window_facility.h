// The window facility: the calling window's position, size, monitors, title, theme
// and states, and centring, closing, (un)maximizing, minimizing, full screen, sizes,
// theme and dragging.
#pragma once

#include "framework/core/facility_router.h"

namespace shell::facilities {

void register_window_facility(framework::FacilityRouter& router);

}  // namespace shell::facilities

// The application facility: the program's name, identifier and version, the
// framework's version, how it was installed, whether it supports several windows,
// and application-event listeners.
#pragma once

#include "framework/core/facility_router.h"

namespace shell::facilities {

// The version of this framework layer (the WebKitGTK adapter).
inline constexpr std::string_view kFrameworkVersion = "1.0.0";

void register_app_facility(framework::FacilityRouter& router);

}  // namespace shell::facilities

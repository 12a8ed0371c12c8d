// The webview facility: the views of the program, the developer tools (WebKit's
// inspector) and a view's position and size within its window.
#pragma once

#include "framework/core/facility_router.h"

namespace shell::facilities {

void register_webview_facility(framework::FacilityRouter& router);

}  // namespace shell::facilities

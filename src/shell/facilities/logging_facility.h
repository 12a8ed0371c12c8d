// The logging facility: one record from the page through base::log, under the
// page's own target.
#pragma once

#include "framework/core/facility_router.h"

namespace shell::facilities {

// The page's records go under this target; a record's location leads its text.
inline constexpr std::string_view kPageLogTarget = "webview";

void register_logging_facility(framework::FacilityRouter& router);

}  // namespace shell::facilities

// The tray facility: status items on the session bus (StatusNotifierItem, through
// libayatana-appindicator3) with their icon, menu, title and visibility. Where no
// tray host runs yet, the calls still answer and the item registers with the host
// once one appears. Tooltips, template icons and the left-click choice are kept but
// not shown: the indicator protocol has no place for them.
#pragma once

#include "framework/core/facility_router.h"

namespace shell::facilities {

void register_tray_facility(framework::FacilityRouter& router);

}  // namespace shell::facilities

// The menu facility: menus and items (plain, check, icon, predefined, submenus) the
// page makes and holds by number; their order, states, texts, accelerators and icons;
// popups; and a menu as the window's menu bar (the application menu is every
// window's menu bar on this desktop; the help and window menus of other platforms
// do nothing here).
#pragma once

#include "framework/core/facility_router.h"

namespace shell::facilities {

void register_menu_facility(framework::FacilityRouter& router);

}  // namespace shell::facilities

// All the framework's facilities the page may call, registered with the facility
// router in start-up order: deep links, logging, opener, OS information and HTTP,
// then the window toolkit's own (application, events, windows, views, menus, tray,
// paths, images, resources).
#pragma once

#include "framework/core/facility_router.h"
#include "platform/dirs/app_dirs.h"
#include "shell/facilities/http_facility.h"
#include "shell/facilities/opener_facility.h"

namespace shell::facilities {

struct FacilitySettings {
  platform::paths::AppDirs dirs;
  HttpSettings http;
  OpenerLaunch opener = desktop_opener();
};

// Also registers the resource table the facilities keep the page's objects in.
void register_facilities(framework::AppHandle& app, framework::FacilityRouter& router, FacilitySettings settings);

}  // namespace shell::facilities

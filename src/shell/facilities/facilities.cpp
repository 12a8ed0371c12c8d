/*
 * Wires up every facility the page can call, in one pass at start-up. The resource table comes
 * first, then each facility adds its commands to the router, with the opener, HTTP and path
 * facilities taking their part of the settings.
 */
#include "shell/facilities/facilities.h"

#include "framework/core/resource_table.h"
#include "shell/facilities/app_facility.h"
#include "shell/facilities/deep_link_facility.h"
#include "shell/facilities/event_facility.h"
#include "shell/facilities/image_facility.h"
#include "shell/facilities/logging_facility.h"
#include "shell/facilities/menu_facility.h"
#include "shell/facilities/os_facility.h"
#include "shell/facilities/path_facility.h"
#include "shell/facilities/resources_facility.h"
#include "shell/facilities/tray_facility.h"
#include "shell/facilities/webview_facility.h"
#include "shell/facilities/window_facility.h"

namespace shell::facilities {

void register_facilities(framework::AppHandle& app, framework::FacilityRouter& router, FacilitySettings settings) {
  // A table that the app already manages is kept, so resource numbers handed out from it stay
  // valid.
  if (!app.state_ptr<framework::ResourceTable>()) app.manage(std::make_shared<framework::ResourceTable>());
  register_deep_link_facility(router);
  register_logging_facility(router);
  // Moves out only the opener member; http and dirs stay usable for the calls below.
  register_opener_facility(router, std::move(settings.opener));
  register_os_facility(router);
  register_http_facility(router, std::move(settings.http));
  register_app_facility(router);
  register_event_facility(router);
  register_window_facility(router);
  register_webview_facility(router);
  register_menu_facility(router);
  register_tray_facility(router);
  register_path_facility(router, settings.dirs);
  register_image_facility(router);
  register_resources_facility(router);
}

}  // namespace shell::facilities

// The opener facility: a URL opened with the desktop's handler for it, and a file
// shown in the file manager through org.freedesktop.FileManager1. Both are held to the
// opener's scope (mail, telephone and web links), the file as its "file:" URL.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "framework/core/facility_router.h"

namespace shell::facilities {

// What opens URIs on the desktop; a test puts its own in place.
struct OpenerLaunch {
  std::function<base::Result<void, std::string>(const std::string& uri)> open_uri;
  // Asks the file manager to show the file ("file://..." URI).
  std::function<base::Result<void, std::string>(const std::string& file_uri)> show_item;
};

// GIO's default handlers and the session bus's file manager.
OpenerLaunch desktop_opener();

void register_opener_facility(framework::FacilityRouter& router, OpenerLaunch launch);

}  // namespace shell::facilities

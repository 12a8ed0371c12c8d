// The OS information facility: architecture, executable extension, family, host
// name, locale, OS type, platform and kernel version.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/core/facility_router.h"

namespace shell::facilities {

void register_os_facility(framework::FacilityRouter& router);

// "en-US" from a POSIX locale name such as "en_US.UTF-8@euro"; none for "C", "POSIX"
// or an empty name.
std::optional<std::string> bcp47_locale(std::string_view posix);

}  // namespace shell::facilities

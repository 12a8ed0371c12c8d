// DesktopConfig: what get_config hands the interface: the backend and web addresses,
// the deep-link scheme, the update settings and the build's identity.
#pragma once

#include <string>

#include "base/result.h"
#include "shell/config/app_config.h"
#include "shell/config/dev_override.h"

namespace shell {

inline constexpr const char* kConvexNotConfigured =
    "Convex deployment not configured. Set VANTRELO_DESKTOP_CONVEX_URL and VANTRELO_DESKTOP_CONVEX_SITE_URL in "
    "apps/desktop/.env.local.";

// The DesktopConfig as compact JSON, read afresh from the configuration and (in the
// "dev" channel) the environment on every call; fails with kConvexNotConfigured.
base::Result<nlohmann::ordered_json, std::string> desktop_config(const AppConfig& config,
                                                                 const EnvLookup& env = process_env);

}  // namespace shell

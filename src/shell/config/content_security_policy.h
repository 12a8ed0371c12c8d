// The Content-Security-Policy header sent with every packed HTML page: the configured
// directives, with the packed scripts' hashes added to script-src.
#pragma once

#include <string>
#include <vector>

#include "shell/config/app_config.h"

namespace shell {

// Directives in name order joined by "; ", each "name sources"; `script_hashes` (and
// `nonces`, written 'nonce-{}') are appended to script-src.
std::string content_security_policy(const AppConfig& config, const std::vector<std::string>& script_hashes,
                                    const std::vector<std::string>& nonces = {});

}  // namespace shell

/*
 * Joins the configured directives into one header value and extends script-src alone with the
 * hashes and nonces.
 */
#include "shell/config/content_security_policy.h"

namespace shell {

std::string content_security_policy(const AppConfig& config, const std::vector<std::string>& script_hashes,
                                    const std::vector<std::string>& nonces) {
  std::string out;
  for (const auto& [name, sources] : config.csp) {
    if (!out.empty()) out += "; ";
    out += name;
    if (!sources.empty()) out += " " + sources;
    // Hashes are appended as given, while a nonce abc becomes 'nonce-abc'. A configuration without
    // script-src gets neither.
    if (name == "script-src") {
      for (const auto& h : script_hashes) out += " " + h;
      for (const auto& n : nonces) out += " 'nonce-" + n + "'";
    }
  }
  return out;
}

}  // namespace shell

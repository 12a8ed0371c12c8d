// The run step prepares the credential store before the facilities and states exist:
// the store is chosen once (the Secret Service, or the in-memory store a test asks
// for) and the session token's entry named, the first use of the store in the process.
// Nothing is read or written, so no keyring prompt or D-Bus call happens here.
#include "platform/secrets/open_credential_store.h"
#include "shell/startup/desktop.h"

namespace shell {

namespace {

constexpr std::string_view kSessionTokenAccount = "session_token";

}  // namespace

void touch_credential_store(const AppConfig& config) {
  try {
    auto store = platform::secrets::open_credential_store();
    const std::string service = config.identifier.empty() ? std::string(kIdentifier) : config.identifier;
    log().trace("credential store ready for {}/{}", service, kSessionTokenAccount);
  } catch (const std::exception& e) {
    // A store that cannot be prepared shows up again, and is reported, at its first use.
    log().debug("credential store not prepared: {}", e.what());
  }
}

}  // namespace shell

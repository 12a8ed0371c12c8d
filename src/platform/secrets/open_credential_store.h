// The credential store the program uses: the Secret Service, unless the environment asks
// for the in-memory store (VANTRELO_CREDENTIAL_STORE=memory), as tests and headless runs
// that must not touch the user's keyring do.
#pragma once

#include <memory>
#include <string_view>

#include "platform/secrets/credential_store.h"

namespace platform::secrets {

inline constexpr std::string_view kCredentialStoreVariable = "VANTRELO_CREDENTIAL_STORE";

std::shared_ptr<CredentialStore> open_credential_store();

}  // namespace platform::secrets

// Choosing the credential store at start-up.
#include "platform/secrets/open_credential_store.h"

#include <cstdlib>
#include <string>

#include "platform/secrets/memory_credential_store.h"
#include "platform/secrets/secret_service_store.h"

namespace platform::secrets {

// Picks the store from an environment variable, read at each call. Only the exact text "memory"
// selects the in-memory store; unset or different values give the Secret Service.
std::shared_ptr<CredentialStore> open_credential_store() {
  const char* choice = std::getenv(std::string(kCredentialStoreVariable).c_str());
  if (choice && std::string_view(choice) == "memory") return std::make_shared<MemoryCredentialStore>();
  return std::make_shared<SecretServiceStore>();
}

}  // namespace platform::secrets

// CredentialStore: the operating system's store for the few secrets the shell keeps outside
// the interface (the backend session token, the users' AI provider keys). An entry is
// addressed by (service, account); the value is text the store never interprets.
//
// Two implementations: the Secret Service (secret_service_store.h) for the program and an
// in-memory store (memory_credential_store.h) that tests select.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace platform::secrets {

// A failure of the credential store; `text` is what the interface shows, unchanged.
struct CredentialError {
  std::string text;
  bool operator==(const CredentialError&) const = default;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // The stored text, or none when nothing is stored under (service, account).
  virtual base::Result<std::optional<std::string>, CredentialError> get(std::string_view service,
                                                                        std::string_view account) = 0;
  // Creates the entry or replaces its value. A refused value leaves the earlier one in place.
  virtual base::Result<void, CredentialError> set(std::string_view service, std::string_view account,
                                                  std::string_view value) = 0;
  // Deletes the entry; succeeds when nothing was stored.
  virtual base::Result<void, CredentialError> remove(std::string_view service, std::string_view account) = 0;
};

}  // namespace platform::secrets

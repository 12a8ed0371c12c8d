// SecretServiceStore: the credential store of the desktop session, reached over D-Bus
// through libsecret (GNOME Keyring, KWallet and KeePassXC serve the same interface).
//
// Each entry is one item with the attributes "service" and "username" (the account), the
// attribute names of the common keyring clients, labelled "{account}.{service}". Items are
// never unlocked by a prompt: a locked collection is reported, so a call can neither pop up
// a dialog nor wait on one. Every call is bounded by one deadline for all its D-Bus round
// trips; a service that does not answer in time is reported as unreachable.
#pragma once

#include <chrono>

#include "platform/secrets/credential_store.h"

namespace platform::secrets {

class SecretServiceStore final : public CredentialStore {
 public:
  // Long enough for D-Bus activation of the keyring daemon on a slow login.
  static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

  explicit SecretServiceStore(std::chrono::milliseconds timeout = kDefaultTimeout) : timeout_(timeout) {}

  base::Result<std::optional<std::string>, CredentialError> get(std::string_view service,
                                                                std::string_view account) override;
  base::Result<void, CredentialError> set(std::string_view service, std::string_view account,
                                          std::string_view value) override;
  base::Result<void, CredentialError> remove(std::string_view service, std::string_view account) override;

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace platform::secrets

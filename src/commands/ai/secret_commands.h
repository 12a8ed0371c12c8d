// The bodies of secret_get, secret_set and secret_delete, and read_secret, through which
// the provider proxy reads a key without it ever passing through the interface.
//
// Each is synchronous and may wait on the credential store: callers run it on the blocking
// pool. No body logs a secret or returns one other than secret_get's result.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "commands/command_error.h"
#include "platform/secrets/credential_store.h"

namespace commands::ai {

// The store the secrets live in and the service they are kept under (the application
// identifier). Shared by the secrets commands and the provider proxy.
struct SecretsState {
  std::shared_ptr<platform::secrets::CredentialStore> store;
  std::string service;
};

// The stored secret of an allowed name, none when nothing is stored.
base::Result<std::optional<std::string>, CommandError> read_secret(const SecretsState& state, std::string_view name);

// The stored text as a JSON string, or null.
base::Result<nlohmann::ordered_json, CommandError> secret_get(const SecretsState& state, std::string_view key);
// null; creates or replaces the secret.
base::Result<nlohmann::ordered_json, CommandError> secret_set(const SecretsState& state, std::string_view key,
                                                             std::string_view value);
// null, also when nothing was stored.
base::Result<nlohmann::ordered_json, CommandError> secret_delete(const SecretsState& state, std::string_view key);

}  // namespace commands::ai

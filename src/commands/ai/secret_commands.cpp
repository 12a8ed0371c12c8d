// The secrets commands over a credential store.
#include "commands/ai/secret_commands.h"

#include "commands/ai/secret_keys.h"

namespace commands::ai {
namespace {

// Moves the store's own error text into a command error, so the store calls below can hand this
// function straight to map_error.
CommandError store_error(platform::secrets::CredentialError error) {
  return CommandError::credential_store(std::move(error.text));
}

}  // namespace

base::Result<std::optional<std::string>, CommandError> read_secret(const SecretsState& state, std::string_view name) {
  TRY_VOID(check_secret_key(name));
  // An absent secret comes back as an empty optional inside a successful result, so callers can
  // tell "nothing stored" apart from a store failure.
  return state.store->get(state.service, name).map_error(store_error);
}

base::Result<nlohmann::ordered_json, CommandError> secret_get(const SecretsState& state, std::string_view key) {
  TRY_ASSIGN(auto secret, read_secret(state, key));
  // A missing secret is a success with JSON null; a stored empty text still comes back as the
  // string "".
  if (!secret) return nlohmann::ordered_json(nullptr);
  return nlohmann::ordered_json(std::move(*secret));
}

base::Result<nlohmann::ordered_json, CommandError> secret_set(const SecretsState& state, std::string_view key,
                                                             std::string_view value) {
  // The name check returns early on refusal, so a disallowed name never writes to the store.
  TRY_VOID(check_secret_key(key));
  TRY_VOID(state.store->set(state.service, key, value).map_error(store_error));
  return nlohmann::ordered_json(nullptr);
}

base::Result<nlohmann::ordered_json, CommandError> secret_delete(const SecretsState& state, std::string_view key) {
  TRY_VOID(check_secret_key(key));
  TRY_VOID(state.store->remove(state.service, key).map_error(store_error));
  return nlohmann::ordered_json(nullptr);
}

}  // namespace commands::ai

// The in-memory credential store.
#include "platform/secrets/memory_credential_store.h"

#include "platform/secrets/credential_errors.h"

namespace platform::secrets {

// Keeps the secrets in a map keyed by the pair (service, account). Each method holds the mutex
// while it touches the map, and keys and values are copied in and out, so no caller keeps a view
// into the map.
base::Result<std::optional<std::string>, CredentialError> MemoryCredentialStore::get(std::string_view service,
                                                                                     std::string_view account) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find({std::string(service), std::string(account)});
  if (it == entries_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

base::Result<void, CredentialError> MemoryCredentialStore::set(std::string_view service, std::string_view account,
                                                               std::string_view value) {
  // Checked before the map is touched, so a refused value leaves the earlier one; no lock is
  // needed to read the argument.
  if (auto refused = check_value_length(value)) return base::Err(std::move(*refused));
  std::lock_guard lock(mutex_);
  entries_[{std::string(service), std::string(account)}] = std::string(value);
  return base::Ok();
}

base::Result<void, CredentialError> MemoryCredentialStore::remove(std::string_view service,
                                                                  std::string_view account) {
  std::lock_guard lock(mutex_);
  // Erasing an absent key does nothing, hence the unconditional success.
  entries_.erase({std::string(service), std::string(account)});
  return base::Ok();
}

}  // namespace platform::secrets

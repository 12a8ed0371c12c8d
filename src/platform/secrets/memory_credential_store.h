// MemoryCredentialStore: a credential store that lives only as long as the process. Tests
// select it in place of the Secret Service; it keeps the same size limit.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/secrets/credential_store.h"

namespace platform::secrets {

class MemoryCredentialStore final : public CredentialStore {
 public:
  base::Result<std::optional<std::string>, CredentialError> get(std::string_view service,
                                                                std::string_view account) override;
  base::Result<void, CredentialError> set(std::string_view service, std::string_view account,
                                          std::string_view value) override;
  base::Result<void, CredentialError> remove(std::string_view service, std::string_view account) override;

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> entries_;
};

}  // namespace platform::secrets

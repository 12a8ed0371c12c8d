// The texts of credential-store failures and the size limit every store keeps.
//
// The limit is the one of the platform stores the program has used so far (a value must
// fit in 2560 bytes once encoded as UTF-16), so that a secret stored on one platform can
// always be stored on another.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/secrets/credential_store.h"

namespace platform::secrets {

inline constexpr std::size_t kMaxSecretUtf16Bytes = 2560;

// The store cannot be reached at all, so no entry can be looked up or created.
CredentialError no_default_store_error();
// The store answered with a failure of its own.
CredentialError platform_failure(std::string_view description);
// The store exists but refuses access (absent service, locked collection, no answer in time).
CredentialError no_storage_access(std::string_view description);
// A stored value that is not UTF-8 text.
CredentialError bad_encoding_error();
// More than one entry answers to one (service, account).
CredentialError ambiguous_error(std::size_t count, std::string_view entries);

// Number of bytes `value` takes as UTF-16. Bytes that are not UTF-8 count as one unit each,
// as they would after replacement.
std::size_t utf16_byte_length(std::string_view value);
// The refusal of a value over kMaxSecretUtf16Bytes, or none when it fits.
std::optional<CredentialError> check_value_length(std::string_view value);

}  // namespace platform::secrets

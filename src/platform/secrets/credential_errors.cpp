// Failure texts of the credential stores and the UTF-16 size check.
#include "platform/secrets/credential_errors.h"

#include <cstdint>

namespace platform::secrets {

// Builds the error texts the stores return and measures values against the size limit. The
// builders put a fixed prefix before the caller's description, while check_value_length compares
// the limit with utf16_byte_length, which counts units from the UTF-8 lead bytes without
// converting anything.
CredentialError no_default_store_error() {
  return {"No default store has been set, so cannot search or create entries"};
}

CredentialError platform_failure(std::string_view description) {
  return {"Platform failure: " + std::string(description)};
}

CredentialError no_storage_access(std::string_view description) {
  return {"Couldn't access platform storage: " + std::string(description)};
}

CredentialError bad_encoding_error() { return {"Password data is not valid UTF-8"}; }

CredentialError ambiguous_error(std::size_t count, std::string_view entries) {
  return {"Entry is matched by " + std::to_string(count) + " credentials: " + std::string(entries)};
}

std::size_t utf16_byte_length(std::string_view value) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < value.size()) {
    const auto lead = static_cast<std::uint8_t>(value[i]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    }
    // A sequence cut off by the end of the text is caught first, so the loop never reads past it.
    bool whole = i + length <= value.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<std::uint8_t>(value[i + k]) & 0xC0) == 0x80;
    }
    // Stray continuation bytes and impossible leads advance by one byte. Leads above 0xF4 took the
    // three-byte branch above and are corrected here.
    if (!whole || lead > 0xF4 || (lead >= 0x80 && lead < 0xC2)) length = 1;
    // Only characters beyond the Basic Multilingual Plane (four UTF-8 bytes) need a
    // surrogate pair.
    units += length == 4 ? 2 : 1;
    i += length;
  }
  // Two bytes per unit: "a", a two-byte letter and a four-byte emoji give 1 + 1 + 2 units, so 8.
  return units * 2;
}

std::optional<CredentialError> check_value_length(std::string_view value) {
  if (utf16_byte_length(value) <= kMaxSecretUtf16Bytes) return std::nullopt;
  return CredentialError{"Value of 'password encoded as UTF-16' is longer than the platform limit of " +
                         std::to_string(kMaxSecretUtf16Bytes) + " chars"};
}

}  // namespace platform::secrets

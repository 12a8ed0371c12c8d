// Strict base64 through libsodium, which refuses missing padding and non-zero
// trailing bits by itself.
#include "base/text/base64.h"

#include <sodium.h>

namespace base::text {

std::optional<std::string> decode_base64_strict(std::string_view text) {
  // Decoded base64 is never longer than three quarters of its text.
  std::string decoded(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), text.data(), text.size(),
                        nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  decoded.resize(length);
  return decoded;
}

}  // namespace base::text

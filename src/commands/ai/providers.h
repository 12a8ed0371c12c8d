// The AI providers the proxy reaches: their built-in bases, the secret holding each user's
// key and the header that carries it.
#pragma once

#include <string>
#include <string_view>

namespace commands::ai {

struct Provider {
  std::string_view name;         // as the interface names it, compared byte for byte
  std::string_view default_base; // an HTTPS origin without a path
  std::string_view secret_name;  // the credential holding the key
  std::string_view auth_header;  // lower-case header name
  bool bearer;                   // the value is "Bearer {key}" rather than the key

  std::string auth_value(std::string_view key) const;
};

// The provider of that name, or null.
const Provider* find_provider(std::string_view name);

}  // namespace commands::ai

// The allowed secret names.
#include "commands/ai/secret_keys.h"

#include <algorithm>
#include <string>

namespace commands::ai {

base::Result<void, CommandError> check_secret_key(std::string_view name) {
  // Views are equal only when length and bytes match, so "openai_api_key" followed by a space is
  // refused.
  if (std::find(ALLOWED_KEYS.begin(), ALLOWED_KEYS.end(), name) != ALLOWED_KEYS.end()) return base::Ok();
  return base::Err(CommandError::secret_key_not_allowed(std::string(name)));
}

}  // namespace commands::ai

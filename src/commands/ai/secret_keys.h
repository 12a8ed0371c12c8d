// The names of the secrets the interface may keep in the credential store. Every other
// name is refused before the store is touched.
#pragma once

#include <array>
#include <string_view>

#include "base/result.h"
#include "commands/command_error.h"

namespace commands::ai {

// Compared byte for byte, whole text, case-sensitive.
inline constexpr std::array<std::string_view, 4> ALLOWED_KEYS = {
    "session_token",      // the hosted backend's session token
    "anthropic_api_key",  // the user's provider keys
    "openai_api_key",
    "gemini_api_key",
};

// Refuses with "secret key not allowed: {}" naming the text exactly as received.
base::Result<void, CommandError> check_secret_key(std::string_view name);

}  // namespace commands::ai

// Random identifiers of the tool server: session tokens and tool-call ids.
#pragma once

#include <string>

namespace commands::mcp {

// A random version-4 UUID in canonical lowercase form (36 characters).
std::string new_uuid_v4();
// Two UUIDs concatenated without their hyphens: 64 lowercase hex characters.
std::string new_session_token();

}  // namespace commands::mcp

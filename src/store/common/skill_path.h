// The check every skill file path from the interface or an agent passes before it
// becomes part of a path under the skills folder.
#pragma once

#include <string_view>

namespace store {

// A relative path of 1 to 200 bytes: no backslash, no leading "/", 1 to 3 components
// separated by "/", each 1 to 64 bytes of ASCII letters, digits, ".", "_" and "-",
// neither "." nor "..", not ending in a dot (nor a space), and whose stem before its
// first dot is no reserved device name (con, prn, aux, nul, com1-9, lpt1-9, any case).
bool is_safe_skill_path(std::string_view path);

}  // namespace store

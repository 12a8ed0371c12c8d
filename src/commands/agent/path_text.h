// A path as text for command lines and session files: its bytes as UTF-8, with
// ill-formed bytes replaced, so that a JSON or TOML writer never meets them.
#pragma once

#include <filesystem>
#include <string>

#include "base/text/utf8.h"

namespace commands::agent {

inline std::string path_text(const std::filesystem::path& path) { return base::text::lossy_utf8(path.string()); }

}  // namespace commands::agent

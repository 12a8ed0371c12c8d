// The path facility: base name, directory name, extension, the absolute test, join,
// normalize and resolve on POSIX paths, and the known folders (the XDG base and user
// folders and the program's own data folders).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/facility_router.h"
#include "platform/dirs/app_dirs.h"

namespace shell::facilities {

void register_path_facility(framework::FacilityRouter& router, platform::paths::AppDirs dirs);

// Lexical normal form: "." and empty parts dropped, ".." taken back where it can be,
// no trailing "/" (except the root); "." for an empty result.
std::string normalize_path(std::string_view path);

// The known folder by its name ("home", "download", "appLocalData", ...); none when
// the name is unknown or the folder is not set.
std::optional<std::filesystem::path> known_folder(std::string_view name, const platform::paths::AppDirs& dirs);

}  // namespace shell::facilities

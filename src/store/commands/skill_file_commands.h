// Bodies of the skill file commands: documents the interface keeps for the agent
// programs under the store's "skills" folder, one sub-folder per skill.
//
// Both parts of a key are checked before they become a path (the skill name as one
// path segment, the path by the skill path check), so nothing the interface sends
// reaches outside the skills folder. No lock is taken and no change is announced.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/commands/app_commands.h"
#include "store/commands/media_commands.h"
#include "store/common/store_result.h"

namespace store::commands {

// The skills folder, the skill and each "/" component of the path, joined; io
// "invalid path segment: {}" or "invalid skill file path: {}".
Result<std::filesystem::path> skill_file_path(const std::filesystem::path& skills,
                                                               std::string_view skill, std::string_view path);

// The file a put writes first: the target with its extension replaced by
// "vantrelo-part" (appended when the last component has no dot past its first byte).
std::filesystem::path skill_part_path(const std::filesystem::path& target);

// Headers "skill" and "path", the raw body as the content; null. The target changes
// only by a rename of a fully written and synced temporary file.
JsonResult skill_file_put(const std::filesystem::path& skills, const HeaderLookup& headers, const Bytes* body);
Result<Bytes> skill_file_get(const std::filesystem::path& skills, std::string_view skill,
                                               std::string_view path);
// A missing file or skill folder counts as removed.
JsonResult skill_file_delete(const std::filesystem::path& skills, std::string_view skill, std::string_view path);
JsonResult skills_delete_all(const std::filesystem::path& skills, std::string_view skill);
// "skill/relative/path" of every file, in listing order; links are not followed.
std::vector<std::string> skill_file_keys(const std::filesystem::path& skills);

// The keys of one skill's folder, appended to `keys`.
void collect_skill_keys(const std::filesystem::path& folder, std::string_view skill, std::vector<std::string>& keys);

}  // namespace store::commands

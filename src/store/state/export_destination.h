// An export into a file the user chose, through the platform's one save path.
//
// The archive is assembled in the store's scratch folder, then copied into a part file
// beside the chosen file and moved over it (platform/files/save_stream.h: links are
// followed, a file with other hard links is written in place, a long name gets a
// shortened part file). Each part file is listed in the store's record and held under
// an advisory lock while it is written, so that one a killed export left behind is
// recognised (its lock went with the process) and removed: at the next start, and at
// the next export into the same folder. A part file whose lock is held belongs to an
// export still running, here or in another process.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "store/common/store_result.h"

namespace store::state {

// The store's list of export part files, in its root folder.
inline constexpr std::string_view kExportPartRecord = "export-parts";

// Copies the whole `archive` into `destination`; on failure the destination is as it
// was and no part file is left (except when a file with other hard links failed midway:
// its complete copy stays in the named part file, removed by the next start).
Result<void> save_export_archive(const std::filesystem::path& record, const std::filesystem::path& archive,
                                 const std::filesystem::path& destination);

// Removes the recorded part files that no running export holds, those in `folder`
// only when it is given. Answers how many were removed.
std::size_t remove_abandoned_export_parts(const std::filesystem::path& record,
                                          const std::optional<std::filesystem::path>& folder);

}  // namespace store::state

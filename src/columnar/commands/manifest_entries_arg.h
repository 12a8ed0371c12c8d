// The reader of the manifest-entries argument of the sync and revalidate commands.
#pragma once

#include <string_view>
#include <vector>

#include "columnar/records.h"
#include "ipc/call.h"

namespace columnar::commands {

// A required list of manifest entries; one element that does not read fails the whole list.
ipc::ArgResult<std::vector<ManifestEntry>> manifest_entries_arg(const ipc::Call& call, std::string_view key);

}  // namespace columnar::commands

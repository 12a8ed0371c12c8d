// Setting or clearing the cell value of one record in one column (values:update, and
// products:update per entry). Note columns go through the note store; cleared notes
// go to the trash; other values are written with their search and sorting keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

// The note cells a mutation moved to the trash (no repeats) and the stamp it uses.
struct TrashedNotes {
  std::vector<std::string> ids;
  int64_t stamp = 0;
};

// Refusals (trashed attribute or record, a non-string for a note) are io errors with
// the message shown to the user; nothing is written before the checks pass.
Result<void> set_cell_value(ResearchDbConnection& db, std::string_view database, std::string_view org,
                            std::string_view record, std::string_view attribute, const std::optional<Json>& value,
                            TrashedNotes& trashed_notes);

}  // namespace store::localdb

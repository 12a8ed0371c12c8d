// A research file (the archive the export writes) becomes a new research database here.
//
// Reading and checking the archive, and writing its rows, belong to the research
// archive code; it comes in as a ResearchFileReader. Until that code is part of the
// build the program passes none and the import answers an io error.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "store/registry/entries.h"
#include "store/state/store_state.h"

namespace store::state {

struct ReadResearchFile {
  std::string id;    // the archive's database document `_id`
  std::string name;  // its name ("Untitled research" when it has none)
  // Writes every row of the archive into a fresh, migrated database, in one
  // transaction of its own.
  std::function<Result<void>(Connection&)> import_into_database;
};

using ResearchFileReader = std::function<Result<ReadResearchFile>(std::span<const uint8_t> bytes)>;

// The new database's registry entry: at the root, live, with the counts of its file.
Result<registry::DatabaseEntry> import_research_file(StoreState& state, std::span<const uint8_t> bytes,
                                                    const ResearchFileReader& read_research_file);

}  // namespace store::state

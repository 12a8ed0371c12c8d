// The two passes that run at every start, on one thread, before the store state is
// shared with the rest of the program.
#pragma once

#include <filesystem>
#include <memory>

#include "store/state/store_state.h"

namespace store::state {

// Creates the store folder and removes blobs/corpus, the files of unfinished imports,
// and the scratch folders and part files of exports killed midway (all failures
// ignored); opens nothing.
std::shared_ptr<StoreState> new_store_state(const std::filesystem::path& root,
                                            ResearchDatabaseSeam seam = research_database_seam());

// Removes the patent column cache of every registered database whose file is below
// schema version 11 (those caches predate the migration that marks every cached patent
// pending again) and records the column-cache folder. Files are only looked at, never
// created or migrated; every failure skips that database.
std::shared_ptr<StoreState> reset_stale_columnar_caches(std::shared_ptr<StoreState> state,
                                                        const std::filesystem::path& columnar_root);

}  // namespace store::state

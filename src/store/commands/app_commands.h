// Bodies of the store commands that need no registry: the key-value and
// optimistic-insert records of app.sqlite, and the read of a cached patent document.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "store/common/store_result.h"
#include "store/state/store_state.h"

namespace store::commands {

using Json = nlohmann::ordered_json;
using JsonResult = Result<Json>;

JsonResult store_kv_get(state::StoreState& state, std::string_view key);           // text or null
JsonResult store_kv_set(state::StoreState& state, std::string_view key, std::string_view value);
JsonResult store_kv_delete(state::StoreState& state, std::string_view key);
JsonResult optimistic_get(state::StoreState& state, std::string_view database);    // {"inserts": [...]}
JsonResult optimistic_set(state::StoreState& state, std::string_view database,
                          const std::vector<std::string>& inserts);
// The cached document of a publication, or null for any problem (a bad name
// included: it never reaches the file system).
Json corpus_get(state::StoreState& state, std::string_view publication);

}  // namespace store::commands

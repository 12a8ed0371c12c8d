// columnar_status: which generation of a database is current, how complete and how
// big it is, and its recorded manifest. Reads only.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "columnar/columnar_state.h"
#include "columnar/path_segment.h"

namespace columnar::commands {

CacheResult<nlohmann::ordered_json> columnar_status(ColumnarState& state, const std::string& database);

}  // namespace columnar::commands

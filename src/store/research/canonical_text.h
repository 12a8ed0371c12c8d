// The text in which store documents are written: compact, keys sorted by byte at
// every depth.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/common/store_result.h"

namespace store::research {

// An io error carries the JSON writer's message (invalid UTF-8 in a text).
Result<std::string> canonical_text(const nlohmann::ordered_json& doc);

}  // namespace store::research

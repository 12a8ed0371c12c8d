// The converter's result as JSON for `folioscan convert --json`: the page
// records in selection order (page numbers from 1) and the document lists.
#pragma once

#include <nlohmann/json.hpp>

#include "folioscan/intake/conversion_result.h"

namespace folioscan::cli {

nlohmann::ordered_json conversion_to_json(const ConversionResult& result);

}  // namespace folioscan::cli

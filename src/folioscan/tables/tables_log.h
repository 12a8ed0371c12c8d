// Log targets of the table detectors that work from text alignment, from
// column grids and from the structure tree (`folioscan::tables` and its
// `detect_heuristic`, `grid` and `detect_struct` parts), on stderr; the level
// comes from FOLIOSCAN_LOG, warn by default.
#pragma once

#include <spdlog/logger.h>

namespace folioscan::tables::log {

spdlog::logger& tables();
spdlog::logger& detect_heuristic();
spdlog::logger& grid();
spdlog::logger& detect_struct();

}  // namespace folioscan::tables::log

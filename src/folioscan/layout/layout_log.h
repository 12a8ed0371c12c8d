// Log targets of the layout stage (`folioscan::layout` and
// `folioscan::layout::reading_order`), on stderr so that a command's
// standard output stays its answer; the level comes from FOLIOSCAN_LOG, warn
// by default. Nothing logged changes a result.
#pragma once

#include <spdlog/logger.h>

namespace folioscan::layout::log {

spdlog::logger& layout();
spdlog::logger& reading_order();

}  // namespace folioscan::layout::log

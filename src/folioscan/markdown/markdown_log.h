// Log targets of the Markdown stage (`folioscan::markdown` and its `convert`,
// `heading` and `analysis` parts), on stderr so that a command's standard
// output stays its answer; the level comes from FOLIOSCAN_LOG, warn by
// default. Nothing logged changes a result.
#pragma once

#include <spdlog/logger.h>

namespace folioscan::markdown::log {

spdlog::logger& markdown();
spdlog::logger& convert();
spdlog::logger& heading();
spdlog::logger& analysis();

}  // namespace folioscan::markdown::log

// Log targets of text extraction (`folioscan::extractor` and its
// `content_stream`, `xobjects` and `clip_boundaries` parts), on stderr so that
// a command's standard output stays its answer; the level comes from
// FOLIOSCAN_LOG, warn by default.
#pragma once

#include <spdlog/logger.h>

namespace folioscan::extraction_log {

spdlog::logger& extractor();
spdlog::logger& content_stream();
spdlog::logger& xobjects();
spdlog::logger& clip_boundaries();

}  // namespace folioscan::extraction_log

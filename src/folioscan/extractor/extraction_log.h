// Log targets of text extraction (`folioscan::extractor` and its
// `content_stream`, `xobjects` and `clip_boundaries` parts), on stderr so that
// a command's standard output stays its answer; the level comes from
// FOLIOSCAN_LOG, warn by default.
#pragma once

#include <spdlog/logger.h>

#include <memory>

namespace folioscan::extractor::log {

// A logger of the converter under `name`, made as these are (other stages
// use it for their own targets).
std::shared_ptr<spdlog::logger> make(const char* name);

spdlog::logger& extractor();
spdlog::logger& content_stream();
spdlog::logger& xobjects();
spdlog::logger& clip_boundaries();

}  // namespace folioscan::extractor::log

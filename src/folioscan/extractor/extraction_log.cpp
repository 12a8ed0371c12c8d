// The extraction loggers, made once on first use.
#include "folioscan/extractor/extraction_log.h"

#include <spdlog/sinks/stdout_sinks.h>

#include <cstdlib>
#include <memory>

namespace folioscan::extractor::log {

// Builds loggers that are kept in function-local statics, so each target is created on its first
// call, safely across threads, and reads its level from the environment only then.
std::shared_ptr<spdlog::logger> make(const char* name) {
  auto l = std::make_shared<spdlog::logger>(name, std::make_shared<spdlog::sinks::stderr_sink_mt>());
  const char* env = std::getenv("FOLIOSCAN_LOG");
  // spdlog turns an unrecognised level name into "off", so a misspelt value silences the logger
  // instead of falling back to warn.
  l->set_level(env ? spdlog::level::from_str(env) : spdlog::level::warn);
  l->set_pattern("[%l] %n: %v");
  return l;
}

spdlog::logger& extractor() {
  static auto l = make("folioscan::extractor");
  return *l;
}
spdlog::logger& content_stream() {
  static auto l = make("folioscan::extractor::content_stream");
  return *l;
}
spdlog::logger& xobjects() {
  static auto l = make("folioscan::extractor::xobjects");
  return *l;
}
spdlog::logger& clip_boundaries() {
  static auto l = make("folioscan::extractor::clip_boundaries");
  return *l;
}

}  // namespace folioscan::extractor::log

// The layout loggers, made once on first use.
#include "folioscan/layout/layout_log.h"

#include <spdlog/sinks/stdout_sinks.h>

#include <cstdlib>
#include <memory>

namespace folioscan::layout_log {
namespace {

std::shared_ptr<spdlog::logger> make(const char* name) {
  auto l = std::make_shared<spdlog::logger>(name, std::make_shared<spdlog::sinks::stderr_sink_mt>());
  const char* env = std::getenv("FOLIOSCAN_LOG");
  l->set_level(env ? spdlog::level::from_str(env) : spdlog::level::warn);
  l->set_pattern("[%l] %n: %v");
  return l;
}

}  // namespace

spdlog::logger& layout() {
  static auto l = make("folioscan::extractor::layout");
  return *l;
}
spdlog::logger& reading_order() {
  static auto l = make("folioscan::extractor::reading_order");
  return *l;
}

}  // namespace folioscan::layout_log

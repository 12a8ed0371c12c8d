// The font code's two loggers, made once on first use (thread-safe static
// initialisation); their level comes from FOLIOSCAN_LOG, warn by default.
#include "folioscan/fonts/font_log.h"

#include <spdlog/sinks/stdout_sinks.h>

#include <cstdlib>
#include <string>

namespace folioscan::fonts::log {
namespace {

std::shared_ptr<spdlog::logger> make(const char* name) {
  auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  auto l = std::make_shared<spdlog::logger>(name, sink);
  const char* env = std::getenv("FOLIOSCAN_LOG");
  l->set_level(env ? spdlog::level::from_str(env) : spdlog::level::warn);
  l->set_pattern("[%l] %n: %v");
  return l;
}

}  // namespace

spdlog::logger& tounicode() {
  static auto l = make("folioscan::tounicode");
  return *l;
}

spdlog::logger& extractor_fonts() {
  static auto l = make("folioscan::extractor::fonts");
  return *l;
}

}  // namespace folioscan::fonts::log
